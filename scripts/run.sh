#!/bin/sh
# Installs the dependencies, builds what it runs and opens the working copy
# that holds FOLDER (the first argument, default: the current folder) in the
# desktop program. Without a display it says so and shows what pelto-cli
# shows there instead: the status, then the history (for a folder without a
# repository, the status says so and how to start one).
set -eu
FOLDER="${1:-.}"
if [ ! -d "$FOLDER" ]; then
    echo "run.sh: '$FOLDER' is not a folder" >&2
    exit 1
fi
DIR="$(cd "$FOLDER" && pwd)"
cd "$(dirname "$0")/.."
BUILD="$PWD/${PELTO_BUILD_DIR:-build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    PELTO_BUILD_TARGETS=pelto ./scripts/build.sh
    exec "$BUILD/pelto" "open=$DIR"
fi
PELTO_BUILD_TARGETS=pelto-cli ./scripts/build.sh
echo "run.sh: no display here (DISPLAY and WAYLAND_DISPLAY are unset); this is what pelto-cli shows instead."
"$BUILD/pelto-cli" -C "$DIR" --no-pager status
if "$BUILD/pelto-cli" -C "$DIR" root >/dev/null 2>&1; then
    echo
    "$BUILD/pelto-cli" -C "$DIR" --no-pager log
fi
