#!/bin/sh
# Runs every benchmark of an existing build (nothing is built here) and
# prints each one's figures and its ratios against the peers measured in
# the same run. A figure over its target ends its line with OVER; the
# script then exits with 1 after naming, at the end, each such figure (and
# each benchmark that failed outright) with the benchmark it came from.
# Usage: bench/run.sh [build-dir]   (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="$(cd "${1:-build}" && pwd)"
if [ ! -x "$BUILD_DIR/pelto-cli" ]; then
    echo "bench/run.sh: nothing built in $BUILD_DIR (build first: ./scripts/build.sh)" >&2
    exit 1
fi
LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
: >"$LOGS/over"

# run TITLE COMMAND...: shows the output as it comes and keeps what went
# over its target.
run() {
    title="$1"
    shift
    echo "== $title"
    rc=0
    { "$@" 2>&1 || echo "$?" >"$LOGS/rc"; } | tee "$LOGS/out"
    [ -f "$LOGS/rc" ] && rc=$(cat "$LOGS/rc") && rm -f "$LOGS/rc"
    grep 'OVER$' "$LOGS/out" | sed "s|^|$title: |" >>"$LOGS/over" || true
    if [ "$rc" != 0 ] && ! grep -q 'OVER$' "$LOGS/out"; then
        echo "$title: failed with exit status $rc" >>"$LOGS/over"
    fi
    echo
}

for bench in "$BUILD_DIR"/pelto_bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    run "$(basename "$bench")" "$bench"
done
# Whole commands against git on a copy of the same tree. The 50,000-file
# tree (about 480 MB, its first commit at level 9 takes minutes) and the
# two large files (400 MB) run with PELTO_BENCH_LARGE=1; they need about
# 3 GB of free disk under the temporary folder.
run "whole commands, 5,000 generated files, a history of 1,000 versions, and a git history of 1,000 commits" \
    "$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --files 5000
run "whole commands, /usr/include" \
    "$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --source /usr/include \
    --log-versions 0 --git-commits 0
# Large inputs (scale_bench): a one-line change in a 100 MB text against
# git status, status right after add -A of many files against git, the scan
# of 300 changed texts on two cores against one, cat, verify and diff of a
# large random file against 96 MB, and 40,000 pending renames against none.
# Each part takes a few hundred MB under the temporary folder and gives it
# back; with PELTO_BENCH_LARGE=1 the issue's full sizes (50,000 files, a
# file of 0.99 GiB: about 3.5 GB).
if [ "${PELTO_BENCH_LARGE:-0}" = 1 ]; then
    run "large inputs" "$BUILD_DIR/scale_bench" "$BUILD_DIR/pelto-cli" --large
else
    run "large inputs" "$BUILD_DIR/scale_bench" "$BUILD_DIR/pelto-cli"
fi
if [ "${PELTO_BENCH_LARGE:-0}" = 1 ]; then
    run "whole commands, 50,000 generated files" \
        "$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --files 50000 \
        --runs 3 --log-versions 0 --git-commits 0
    run "two large files" \
        "$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --no-tree \
        --log-versions 0 --git-commits 0 --large
fi
if [ -s "$LOGS/over" ]; then
    echo "bench/run.sh: over target:"
    sed 's/^/  /' "$LOGS/over"
    exit 1
fi
echo "bench/run.sh: every figure within its target"
