#!/usr/bin/env bash
# Installs the npm package "sepa" (version 3) into a private folder for
# sepa_bench and runs the benchmark against it.
#   bench/sepa-node.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
folder=${UEBERWEIS_SEPA_NODE:-$build/sepa-node}
mkdir -p "$folder"
if [ ! -d "$folder/node_modules/sepa" ]; then
  (cd "$folder" && npm install --silent --no-audit --no-fund sepa@3 >/dev/null)
fi
UEBERWEIS_SEPA_NODE=$folder "$build/bench/sepa_bench"
