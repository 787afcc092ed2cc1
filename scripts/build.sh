#!/usr/bin/env bash
# Configures and builds ueberweis into build/ (or $BUILD_DIR), with Ninja.
#   scripts/build.sh run    only what running takes: the program and its two commands
#   scripts/build.sh test   the program and every test (the default)
#   scripts/build.sh bench  the above and the benchmarks (CI builds them in a step of their own)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-test}
build_dir=${BUILD_DIR:-build}

# A folder configured before with another generator is configured afresh;
# what it built is built again.
if [ -f "$build_dir/CMakeCache.txt" ] &&
   ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
# Optimised as before (-O2), without debug information: the package strips
# it anyway, and writing it takes a third of the build's time. (The
# sanitizer build keeps it, for readable reports.)
configure() {
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "$@"
}
case "$what" in
  run)
    echo "Konfiguriere $build_dir (ohne Tests) ..."
    configure -DUEBERWEIS_TESTS=OFF -DUEBERWEIS_BENCH=OFF
    echo "Baue das Programm ..."
    cmake --build "$build_dir" -j "$(nproc)" --target ueberweis ueberweis-db ueberweis-vorschau
    ;;
  test)
    echo "Konfiguriere $build_dir ..."
    configure -DUEBERWEIS_TESTS=ON -DUEBERWEIS_BENCH=OFF
    echo "Baue Programm und Tests ..."
    cmake --build "$build_dir" -j "$(nproc)"
    ;;
  bench)
    echo "Konfiguriere $build_dir mit den Messprogrammen ..."
    configure -DUEBERWEIS_TESTS=ON -DUEBERWEIS_BENCH=ON
    echo "Baue Programm, Tests und Messprogramme ..."
    cmake --build "$build_dir" -j "$(nproc)"
    ;;
  *)
    echo "Aufruf: scripts/build.sh [run|test|bench]" >&2
    exit 2
    ;;
esac
