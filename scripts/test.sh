#!/bin/sh
# Installs the dependencies, builds everything and runs every test.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir "${PELTO_BUILD_DIR:-build}" --output-on-failure -j2
