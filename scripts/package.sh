#!/usr/bin/env bash
# Builds the Debian package (building the program first when it is not built
# yet), checks its contents and dependencies, runs lintian on it (any error
# fails), and installs it with apt (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
build_dir=${BUILD_DIR:-build}
if [ -f "$build_dir/CMakeCache.txt" ]; then
  cmake --build "$build_dir" -j "$(nproc)" --target ueberweis ueberweis-db ueberweis-vorschau \
    girocode_reader documentation sepa_schema
else
  scripts/build.sh run
fi
build_dir=$(realpath "$build_dir")
(cd "$build_dir" && rm -f ueberweis_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/ueberweis_*.deb)
echo "Paket: $deb"
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/ueberweis usr/bin/ueberweis-db usr/bin/ueberweis-vorschau \
            usr/lib/x86_64-linux-gnu/ueberweis/girocode-reader.so \
            usr/lib/x86_64-linux-gnu/ueberweis/rechnung-leser \
            usr/lib/x86_64-linux-gnu/ueberweis/paradox-leser \
            usr/share/applications/ueberweis.desktop \
            usr/share/icons/hicolor/scalable/apps/ueberweis.svg \
            usr/share/man/man1/ueberweis.1.gz usr/share/man/man1/ueberweis-db.1.gz \
            usr/share/man/man1/ueberweis-vorschau.1.gz \
            usr/share/ueberweis/pain.001.001.09.xsd \
            usr/share/doc/ueberweis/copyright usr/share/doc/ueberweis/changelog.gz; do
  grep -q " ./$file\$" <<<"$contents" || { echo "Im Paket fehlt $file" >&2; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Abhängigkeiten: $depends"
for package in libqt6widgets6 libsqlite3-0 libcups2 pxlib1 qt6-qpa-plugins libxml2 libzxing2 \
               libqrencode4 libpoppler-qt6-3 libzip4; do
  grep -q "$package" <<<"$depends" || { echo "Abhängigkeit $package fehlt" >&2; exit 1; }
done
echo "lintian prüft das Paket ..."
# lintian warns that it runs as root; its findings are what count.
findings=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null || true)
[ -z "$findings" ] || echo "$findings"
if grep -q '^E: ' <<<"$findings"; then
  echo "lintian meldet Fehler im Paket." >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
  /usr/bin/ueberweis-db --version
  dpkg -s ueberweis | grep -E '^(Status|Version):'
fi
