#!/usr/bin/env bash
# Builds the Debian package from build/, checks its contents and
# dependencies, and installs it with apt (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${BUILD_DIR:-build}")
command -v dpkg-shlibdeps >/dev/null || scripts/install-deps.sh test
(cd "$build_dir" && rm -f ueberweis_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/ueberweis_*.deb)
echo "Paket: $deb"
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/ueberweis usr/bin/ueberweis-db usr/bin/ueberweis-vorschau \
            usr/share/applications/ueberweis.desktop \
            usr/share/icons/hicolor/scalable/apps/ueberweis.svg \
            usr/share/man/man1/ueberweis.1 usr/share/man/man1/ueberweis-db.1 \
            usr/share/man/man1/ueberweis-vorschau.1; do
  grep -q " ./$file\$" <<<"$contents" || { echo "Im Paket fehlt $file" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Abhängigkeiten: $depends"
for package in libqt6widgets6 libsqlite3-0 libcups2 pxlib1 qt6-qpa-plugins; do
  grep -q "$package" <<<"$depends" || { echo "Abhängigkeit $package fehlt" >&2; exit 1; }
done
if [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
  /usr/bin/ueberweis-db --help | head -1
  dpkg -s ueberweis | grep -E '^(Status|Version):'
fi
