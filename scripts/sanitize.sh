#!/bin/sh
# The sanitizer and fuzzing pass: builds the tests and the fuzz targets with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer (no recovery), and
# warnings as errors, into build-sanitize/ (${PELTO_BUILD_DIR}-sanitize when
# that is set, or $PELTO_SANITIZE_BUILD_DIR), runs the whole test suite
# there, then runs every fuzz target from its seed corpus for a few seconds;
# the tests of work on two threads run once more under ThreadSanitizer
# (build-tsan/). Any sanitizer report, crash, broken invariant, timeout or
# out-of-memory fails it.
#
#   PELTO_BUILD_JOBS    compilers run at once (default: Ninja's)
#   PELTO_FUZZ_SECONDS  seconds per fuzz target (default 3; 0 skips fuzzing)
#   PELTO_FUZZ_SEED     libFuzzer's random seed (default: a new one each run;
#                       a failure names the one it used)
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD_DIR="${PELTO_SANITIZE_BUILD_DIR:-${PELTO_BUILD_DIR:-build}-sanitize}"
FUZZ_SECONDS="${PELTO_FUZZ_SECONDS:-3}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_FUZZ=ON -DPELTO_BUILD_BENCH=OFF -DPELTO_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" ${PELTO_BUILD_JOBS:+-j "$PELTO_BUILD_JOBS"}

# Reports name their source lines; a leak is a fault like any other.
ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}"
export ASAN_OPTIONS UBSAN_OPTIONS ASAN_SYMBOLIZER_PATH

echo "sanitize: the test suite under ASan and UBSan"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2

# Work on two threads (a scan or a commit on a worker while the owner reads
# the rows; contents inflated by several threads) under ThreadSanitizer.
TSAN_DIR="${PELTO_TSAN_BUILD_DIR:-${PELTO_BUILD_DIR:-build}-tsan}"
cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_TSAN=ON -DPELTO_BUILD_BENCH=OFF -DPELTO_BUILD_UI=OFF \
    -DPELTO_WERROR=ON >/dev/null
cmake --build "$TSAN_DIR" ${PELTO_BUILD_JOBS:+-j "$PELTO_BUILD_JOBS"} --target pelto_tests pelto-cli
echo "sanitize: the threaded tests under TSan"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}" \
    "$TSAN_DIR/pelto_tests" --gtest_brief=1 \
    --gtest_filter='Threads.*:Workspace.*:WorkspaceRunner.*:StatusDigest.*:Engine.*:FaultInjection.Every*'

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
WORK="$(cd "$BUILD_DIR" && pwd)/fuzz-work"
rm -rf "$WORK"
mkdir -p "$WORK"
# The engine target writes a scratch repository for every input (with
# fsync); in memory that is ten times faster.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    SCRATCH=$(mktemp -d /dev/shm/pelto-fuzz.XXXXXX)
else
    SCRATCH=$(mktemp -d "$WORK/tmp.XXXXXX")
fi
trap 'rm -rf "$SCRATCH"' EXIT
failed=""
for corpus in fuzz/corpus/*/; do
    name=$(basename "$corpus")
    target="$BUILD_DIR/fuzz_$name"
    if [ ! -x "$target" ]; then
        echo "sanitize: no fuzz target for fuzz/corpus/$name" >&2
        failed="$failed $name"
        continue
    fi
    # New inputs go to a scratch folder; the checked-in seeds and the
    # inputs of faults once found stay as they are.
    mkdir -p "$WORK/$name/new"
    regressions=""
    if [ -d "fuzz/regressions/$name" ]; then regressions="fuzz/regressions/$name"; fi
    printf 'sanitize: fuzzing %s for %ss\n' "$name" "$FUZZ_SECONDS"
    if ! TMPDIR="$SCRATCH" "$target" ${PELTO_FUZZ_SEED:+-seed=$PELTO_FUZZ_SEED} \
            -max_total_time="$FUZZ_SECONDS" -timeout=10 \
            -rss_limit_mb=2048 -malloc_limit_mb=2048 -artifact_prefix="$WORK/$name/" \
            -print_final_stats=1 "$WORK/$name/new" "$corpus" $regressions \
            >"$WORK/$name/log" 2>&1; then
        tail -n 60 "$WORK/$name/log" >&2
        grep -m1 'INFO: Seed:' "$WORK/$name/log" >&2 || true
        echo "sanitize: fuzz_$name failed; its input is kept in $WORK/$name/" >&2
        echo "  (fix the fault and add the input to fuzz/regressions/$name/)" >&2
        failed="$failed $name"
        continue
    fi
    grep -E '^stat::number_of_executed_units' "$WORK/$name/log" | sed 's/^/    /' || true
done
if [ -n "$failed" ]; then
    echo "sanitize: fuzzing found faults in:$failed" >&2
    exit 1
fi
echo "sanitize: clean"
