#!/bin/sh
# Configures and builds Pelto into build/ (or $PELTO_BUILD_DIR). Arguments
# go to CMake's configure step; PELTO_BUILD_TARGETS names the targets to
# build (default: all).
set -eu
cd "$(dirname "$0")/.."
"./scripts/install-deps.sh"
BUILD_DIR="${PELTO_BUILD_DIR:-build}"
BUILD_TYPE="${PELTO_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@" >/dev/null
if [ -n "${PELTO_BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$BUILD_DIR" --target $PELTO_BUILD_TARGETS
else
    cmake --build "$BUILD_DIR"
fi
