#!/bin/sh
# Configures and builds Pelto into build/ (or $PELTO_BUILD_DIR). Arguments
# go to CMake's configure step; PELTO_BUILD_TARGETS names the targets to
# build (default: all); PELTO_BUILD_JOBS caps the compilers run at once
# (default: Ninja's, one per core and two more).
#
# Warnings are errors (-DPELTO_WERROR=ON), for the run command as for the
# test command: both then share one configuration of build/, and running
# one after the other builds nothing twice. An argument
# -DPELTO_WERROR=OFF turns it off.
set -eu
cd "$(dirname "$0")/.."
"./scripts/install-deps.sh"
BUILD_DIR="${PELTO_BUILD_DIR:-build}"
BUILD_TYPE="${PELTO_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DPELTO_WERROR=ON "$@" >/dev/null
if [ -n "${PELTO_BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$BUILD_DIR" ${PELTO_BUILD_JOBS:+-j "$PELTO_BUILD_JOBS"} --target $PELTO_BUILD_TARGETS
else
    cmake --build "$BUILD_DIR" ${PELTO_BUILD_JOBS:+-j "$PELTO_BUILD_JOBS"}
fi
