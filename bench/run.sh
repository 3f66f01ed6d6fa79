#!/bin/sh
# Runs every benchmark from a build folder (default: build) and prints the
# ratios each one reports. Build first: ./scripts/build.sh
set -eu
BUILD="${1:-build}"
cd "$(dirname "$0")/.."
for b in container_bench; do
    echo "== $b"
    "$BUILD/$b" --benchmark_report_aggregates_only=true || true
done
