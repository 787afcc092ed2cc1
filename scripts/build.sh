#!/usr/bin/env bash
# Configures and builds ueberweis into build/ (or $BUILD_DIR).
#   scripts/build.sh run    only what running takes: the program and its two commands
#   scripts/build.sh test   everything, the tests and benchmarks included (the default)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-test}
build_dir=${BUILD_DIR:-build}
case "$what" in
  run)
    echo "Konfiguriere $build_dir (ohne Tests) ..."
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DUEBERWEIS_TESTS=OFF -DUEBERWEIS_BENCH=OFF
    echo "Baue das Programm ..."
    cmake --build "$build_dir" -j "$(nproc)" --target ueberweis ueberweis-db ueberweis-vorschau
    ;;
  test)
    echo "Konfiguriere $build_dir ..."
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DUEBERWEIS_TESTS=ON -DUEBERWEIS_BENCH=ON
    echo "Baue Programm, Tests und Messprogramme ..."
    cmake --build "$build_dir" -j "$(nproc)"
    ;;
  *)
    echo "Aufruf: scripts/build.sh [run|test]" >&2
    exit 2
    ;;
esac
