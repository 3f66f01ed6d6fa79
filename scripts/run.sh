#!/bin/sh
# Installs the dependencies, builds Pelto and opens the working copy given
# as the first argument (default: the current folder) in the desktop
# program. Without a display it says so and shows what pelto-cli shows
# there instead: the status, then the history.
set -eu
DIR="${1:-$PWD}"
case "$DIR" in
    /*) ;;
    *) DIR="$PWD/$DIR" ;;
esac
cd "$(dirname "$0")/.."
./scripts/build.sh
BUILD="$PWD/${PELTO_BUILD_DIR:-build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$BUILD/pelto" "open=$DIR"
fi
echo "run.sh: no display here (DISPLAY and WAYLAND_DISPLAY are unset); this is what pelto-cli shows instead."
"$BUILD/pelto-cli" -C "$DIR" status
"$BUILD/pelto-cli" -C "$DIR" log
