#!/bin/sh
# Installs the dependencies, builds everything with warnings as errors (as
# scripts/build.sh always does, so that after the run command nothing is
# built twice) and runs every test, then the same tests and the fuzz targets under the
# sanitizers (scripts/sanitize.sh; PELTO_NO_SANITIZE=1 leaves that pass out
# locally).
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir "${PELTO_BUILD_DIR:-build}" --output-on-failure -j2
if [ "${PELTO_NO_SANITIZE:-0}" != 1 ]; then
    ./scripts/sanitize.sh
fi
