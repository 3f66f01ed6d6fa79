#!/bin/sh
# Configures and builds Pelto into build/ (or $PELTO_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
"./scripts/install-deps.sh"
BUILD_DIR="${PELTO_BUILD_DIR:-build}"
BUILD_TYPE="${PELTO_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@" >/dev/null
cmake --build "$BUILD_DIR"
