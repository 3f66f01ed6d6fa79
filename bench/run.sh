#!/bin/sh
# Runs every benchmark of an existing build (nothing is built here) and
# prints each one's figures and its ratios against the peers measured in the
# same run. Usage: bench/run.sh [build-dir]   (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
found=0
for bench in "$BUILD_DIR"/pelto_bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    found=1
    echo "== $(basename "$bench")"
    "$bench"
    echo
done
if [ "$found" -eq 0 ]; then
    echo "bench/run.sh: no benchmarks in $BUILD_DIR (build first: ./scripts/build.sh)" >&2
    exit 1
fi
