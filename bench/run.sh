#!/bin/sh
# Runs every benchmark from a build folder (default: build) and prints the
# ratios each one reports. Build first: ./scripts/build.sh
set -eu
BUILD="${1:-build}"
cd "$(dirname "$0")/.."
BUILD="$(cd "$BUILD" && pwd)"
echo "== containers"
"$BUILD/container_bench" --benchmark_report_aggregates_only=true | sed -n '/^ratio/,$p'
echo "== character diff"
"$BUILD/pelto_bench_diff" --benchmark_report_aggregates_only=true || true
echo "== whole commands, generated tree"
"$BUILD/workflow_bench" "$BUILD/pelto-cli" "$BUILD/hash_tree" generated 5
echo "== whole commands, /usr/include"
"$BUILD/workflow_bench" "$BUILD/pelto-cli" "$BUILD/hash_tree" /usr/include 5
