#!/bin/sh
# Renders the main window offscreen in its typical states into
# docs/screenshots/ (PNG), for the README.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen "${PELTO_BUILD_DIR:-build}/pelto_screenshots" docs/screenshots
