#!/usr/bin/env bash
# Builds everything once more with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $SANITIZE_BUILD_DIR), runs
# every test there, and each fuzz target as a libFuzzer program for
# $FUZZ_SECONDS seconds (30 unless set). Any sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
build_dir=${SANITIZE_BUILD_DIR:-build-asan}
seconds=${FUZZ_SECONDS:-30}
echo "Konfiguriere $build_dir (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) ..."
if [ -f "$build_dir/CMakeCache.txt" ] &&
   ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DUEBERWEIS_SANITIZE=ON -DUEBERWEIS_FUZZ=ON -DUEBERWEIS_TESTS=ON -DUEBERWEIS_BENCH=OFF \
  -DUEBERWEIS_FUZZ_SECONDS="$seconds"
echo "Baue mit Sanitizern ..."
cmake --build "$build_dir" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
