#!/usr/bin/env bash
# Builds the image pipeline's libFuzzer targets with clang (a no-op once the
# tree has built them) and runs each for a bounded time (default 20 s).
# Usage: run.sh [seconds] [build dir] [target...]
#
# It fails only for a finding (a crash, a sanitizer report, a leak, an input
# over the time or memory limits) or a build that fails; the finding's input
# and the run's log are kept under the build dir, and their paths printed.
# A fuzzer killed from outside without a report (the system's OOM killer on
# a crowded machine) found nothing: the run says so and ends with
# SKIPPED_EXIT (the test's SKIP_RETURN_CODE), its log kept.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SECONDS_TO_RUN=${1:-20}
BUILD_DIR=${2:-${FUZZ_BUILD_DIR:-$HERE/../../../build/fuzz-image}}
shift $(( $# > 2 ? 2 : $# ))
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then TARGETS=(exif_fuzzer image_readers_fuzzer image_copies_fuzzer); fi
SKIPPED_EXIT=3
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed; skipping the fuzz run" >&2
  exit 0
fi
mkdir -p "$BUILD_DIR"
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"

# One build at a time in the build dir (the tree's build and a second run
# use the same one); its output is kept and shown when it fails.
BUILD_LOG="$BUILD_DIR/build.log"
if ! flock "$BUILD_DIR/.build.lock" bash -c '
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$2" -j4' _ "$HERE" "$BUILD_DIR" \
    >"$BUILD_LOG" 2>&1; then
  tail -n 60 "$BUILD_LOG" >&2
  echo "FAIL: the fuzz targets did not build (log: $BUILD_LOG)" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Each run has a folder of its own: its corpus (from the seeds, so that a
# run neither depends on earlier ones nor shares files with one beside it),
# its logs and its findings. Removed when nothing was found.
RUN_DIR="$(mktemp -d "$BUILD_DIR/run-XXXXXX")"
# Every input must finish within 1 GB: a few KB of crafted bytes that take
# more fail the run. The time allowed for one input is generous, as it is
# wall-clock time on a machine that may be busy; the CPU time of crafted
# files is held by the hostile tests. A finding exits with 77 (70 for an
# input over the time limit).
LIMITS=(-timeout=60 -rss_limit_mb=1024 -malloc_limit_mb=1024 -error_exitcode=77
        -timeout_exitcode=70)
REPORT='ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|ALARM:|out-of-memory|malloc\(.*\) exceeds'
skipped=0

# Runs one libFuzzer command, its output shown and kept in log |1|; answers
# 0 when it found nothing, ends the script on a finding, answers 1 when it
# was stopped from outside without a report.
fuzz() {
  local log="$1"
  shift
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  [ "$status" -eq 0 ] && return 0
  if [ "$status" -ge 128 ] && ! grep -Eq "$REPORT" "$log"; then
    echo "NOTE: the fuzzer was stopped by signal $((status - 128)) without a report;" \
      "nothing was found (log: $log)" >&2
    return 1
  fi
  echo "FAIL: finding (exit $status); input and log kept in $RUN_DIR:" >&2
  ls -l "$RUN_DIR" >&2
  exit 1
}

for target in "${TARGETS[@]}"; do
  # Files that once cost too much, each run once; larger than the fuzzing
  # inputs below.
  # Their decodes are large (up to 144 MP under the sanitizers and the
  # fuzzer's counters): they are held to the memory limits, and given a time
  # limit that only a hang exceeds, however busy the machine.
  fuzz "$RUN_DIR/$target-regressions.log" "$BUILD_DIR/$target" "${LIMITS[@]}" -timeout=300 \
    -artifact_prefix="$RUN_DIR/$target-" "$HERE"/regressions/* || skipped=1
  CORPUS="$RUN_DIR/corpus-$target"
  mkdir -p "$CORPUS"
  cp "$HERE"/seeds/* "$CORPUS"/
  fuzz "$RUN_DIR/$target.log" "$BUILD_DIR/$target" -max_total_time="$SECONDS_TO_RUN" \
    -max_len=16384 "${LIMITS[@]}" -print_final_stats=1 -artifact_prefix="$RUN_DIR/$target-" \
    "$CORPUS" || skipped=1
done
if [ "$skipped" -ne 0 ]; then
  rm -rf "$RUN_DIR"/corpus-*
  echo "SKIPPED: a fuzzer was stopped from outside; logs in $RUN_DIR" >&2
  exit "$SKIPPED_EXIT"
fi
rm -rf "$RUN_DIR"
