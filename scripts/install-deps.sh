#!/usr/bin/env bash
# Installs the Debian 12 packages that ueberweis needs, but only those that
# are missing. "run" (the default) brings what building and running the
# program takes; "test" adds what the tests and benchmarks take; "package"
# adds to "run" what building and checking the Debian package takes.
# Installing needs root; as another user it says what to install and stops.
set -euo pipefail

what=${1:-run}
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev pxlib-dev libcups2-dev libpq-dev libxml2-dev libzip-dev libhbci4j-core-java
  libzxing-dev libqrencode-dev libpoppler-qt6-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation2
)
test_packages=(libgtest-dev libbenchmark-dev libxcb1-dev sqlite3 xvfb xauth clang libclang-rt-14-dev
  cups-daemon cups-client cups postgresql zbar-tools qrencode python3-segno libxml2-utils openssl
  qpdf zlib1g-dev)
package_packages=(dpkg-dev file lintian)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  *)
    echo "Aufruf: scripts/install-deps.sh [run|test|package]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
  else
    echo "Es fehlen Debian-Pakete: ${missing[*]}" >&2
    echo "Sie zu installieren braucht Administratorrechte. Bitte als root ausführen:" >&2
    echo "  apt-get update && apt-get install ${missing[*]}" >&2
    echo "(zum Beispiel nach „su -“), oder dieses Skript selbst als root starten." >&2
    exit 1
  fi
fi

echo "Installiere fehlende Pakete: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
