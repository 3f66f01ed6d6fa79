#!/bin/sh
# Runs every benchmark of an existing build (nothing is built here) and
# prints each one's figures and its ratios against the peers measured in
# the same run. Usage: bench/run.sh [build-dir]   (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="$(cd "${1:-build}" && pwd)"
if [ ! -x "$BUILD_DIR/pelto-cli" ]; then
    echo "bench/run.sh: nothing built in $BUILD_DIR (build first: ./scripts/build.sh)" >&2
    exit 1
fi
for bench in "$BUILD_DIR"/pelto_bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench"
    echo
done
echo "== whole commands, generated tree"
"$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" generated 5
echo
echo "== whole commands, /usr/include"
"$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" /usr/include 5
