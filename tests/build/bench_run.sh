#!/bin/sh
# bench/run.sh names every figure over its target, and every benchmark that
# failed, when it exits with 1; stand-in benchmarks in a scratch build folder.
# Usage: bench_run.sh SOURCE_DIR
set -eu
SRC="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "bench_run.sh: $*" >&2
    exit 1
}
stub() {  # stub NAME BODY
    printf '#!/bin/sh\n%s\n' "$2" >"$WORK/$1"
    chmod +x "$WORK/$1"
}
stub pelto-cli 'exit 0'
stub hash_tree 'exit 0'
stub pelto_bench_fast 'echo "scan   1.0x (target 2.0x)"'
stub pelto_bench_slow 'echo "scan   3.1x (target 2.0x)  OVER"; echo "paint  0.5x (target 1.0x)"; exit 1'
stub pelto_bench_broken 'echo "starting"; exit 3'
stub workflow_bench 'echo "clean status   0.9x"; exit 0'
stub scale_bench 'echo "status (against git status)   1.2x"; exit 0'

status=0
sh "$SRC/bench/run.sh" "$WORK" >"$WORK/out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
summary=$(sed -n '/^bench\/run.sh: over target:$/,$p' "$WORK/out")
expected="bench/run.sh: over target:
  pelto_bench_broken: failed with exit status 3
  pelto_bench_slow: scan   3.1x (target 2.0x)  OVER"
[ "$summary" = "$expected" ] || fail "the summary is
$summary"

stub pelto_bench_slow 'echo "scan   1.1x (target 2.0x)"'
stub pelto_bench_broken 'exit 0'
sh "$SRC/bench/run.sh" "$WORK" >"$WORK/out" 2>&1 || fail "exit status $? within every target"
tail -n 1 "$WORK/out" | grep -q 'every figure within its target' || fail "no closing line"
