#!/bin/sh
# Renders the windows offscreen in their typical states into
# docs/screenshots/ (PNG), for the README; the main window also at a
# device pixel ratio of 2.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen "${PELTO_BUILD_DIR:-build}/pelto_screenshots" docs/screenshots
# The main window again at a device pixel ratio of 2 (a 192 dpi screen).
QT_QPA_PLATFORM=offscreen "${PELTO_BUILD_DIR:-build}/pelto_screenshots" docs/screenshots 2x
