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
# Whole commands against git on a copy of the same tree. The 50,000-file
# tree (about 480 MB, its first commit at level 9 takes minutes) and the
# two large files (400 MB) run with PELTO_BENCH_LARGE=1; they need about
# 3 GB of free disk under the temporary folder.
status=0
echo "== whole commands, 5,000 generated files, a history of 1,000 versions, and a git history of 1,000 commits"
"$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --files 5000 || status=1
echo
echo "== whole commands, /usr/include"
"$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --source /usr/include \
    --log-versions 0 --git-commits 0 || status=1
if [ "${PELTO_BENCH_LARGE:-0}" = 1 ]; then
    echo
    echo "== whole commands, 50,000 generated files"
    "$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --files 50000 \
        --runs 3 --log-versions 0 --git-commits 0 || status=1
    echo
    echo "== two large files"
    "$BUILD_DIR/workflow_bench" "$BUILD_DIR/pelto-cli" "$BUILD_DIR/hash_tree" --no-tree \
        --log-versions 0 --git-commits 0 --large || status=1
fi
exit $status
