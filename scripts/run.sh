#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without an
# "Ueberw.Ini" of the user's own, it starts on a demo table inside the build
# folder and prints into a file there; the user's configuration is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

# Said before anything is installed or built: without a screen the window
# cannot appear at all.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt): das Fenster kann nicht erscheinen." >&2
  echo "Unter einer grafischen Sitzung erneut starten, oder auf einem virtuellen Bildschirm:" >&2
  echo "  xvfb-run scripts/run.sh      (xvfb-run kommt mit dem Debian-Paket xvfb)" >&2
  exit 1
fi

scripts/install-deps.sh run
scripts/build.sh run
build_dir=$(realpath "${BUILD_DIR:-build}")

has_settings=false
system_dirs=${XDG_CONFIG_DIRS:-/etc/xdg}
for dir in "${XDG_CONFIG_HOME:-$HOME/.config}" ${system_dirs//:/ }; do
  if [ -d "$dir" ] && [ -n "$(find "$dir" -maxdepth 1 -iname 'ueberw.ini' -print -quit 2>/dev/null)" ]; then
    has_settings=true
  fi
done

if $has_settings; then
  # The list file goes into the current folder, which for a desktop start is
  # the home folder, never this checkout.
  cd "$HOME"
  exec "$build_dir/app/ueberweis"
fi

demo="$build_dir/demo"
mkdir -p "$demo/config"
if [ ! -f "$demo/daten/DATEN.DB" ]; then
  "$build_dir/tools/ueberweis-db" demo "$demo/daten"
fi
cat > "$demo/config/Ueberw.Ini" <<INI
[Configuration]
DatenPath=$demo/daten
[Drucker]
Druckerschnitt=$demo/drucker.prn
INI
echo "Demo: Tabelle $demo/daten/DATEN.DB, gedruckt wird in $demo/drucker.prn, die Liste entsteht in $demo/Liste.txt"
cd "$demo"
XDG_CONFIG_HOME="$demo/config" exec "$build_dir/app/ueberweis"
