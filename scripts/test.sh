#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh test
build_dir=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
status=0
# Twice as many tests as cores at once: most of them wait for a server, a
# print service or a child program most of the time.
ctest --test-dir "$build_dir" --output-on-failure -j "$(($(nproc) * 2))" || status=$?
# A skipped test says why here, not only under ctest -V.
log="$build_dir/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       skip { print "Übersprungen: " name ": " $0; skip = 0 }
       /: Skipped$/ { skip = 1 }' "$log"
fi
exit "$status"
