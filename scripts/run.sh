#!/bin/sh
# Installs the dependencies, builds pelto-cli and shows the status and then
# the history of the working copy that holds FOLDER (the first argument,
# default: the current folder); for a folder without a repository, the
# status says so and how to start one.
set -eu
FOLDER="${1:-.}"
if [ ! -d "$FOLDER" ]; then
    echo "run.sh: '$FOLDER' is not a folder" >&2
    exit 1
fi
DIR="$(cd "$FOLDER" && pwd)"
cd "$(dirname "$0")/.."
PELTO_BUILD_TARGETS=pelto-cli ./scripts/build.sh
CLI="$PWD/${PELTO_BUILD_DIR:-build}/pelto-cli"
"$CLI" -C "$DIR" --no-pager status
if "$CLI" -C "$DIR" root >/dev/null 2>&1; then
    echo
    "$CLI" -C "$DIR" log
fi
