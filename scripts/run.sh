#!/bin/sh
# Installs the dependencies, builds Pelto and shows the status and history of
# the working copy given as the first argument (default: the current folder).
set -eu
DIR="${1:-$PWD}"
cd "$(dirname "$0")/.."
./scripts/build.sh
CLI="$PWD/${PELTO_BUILD_DIR:-build}/pelto-cli"
"$CLI" -C "$DIR" log
