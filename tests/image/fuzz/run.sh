#!/usr/bin/env bash
# Builds the image pipeline's libFuzzer targets with clang (a no-op once the
# tree has built them) and runs each for a bounded time (default 20 s).
# Usage: run.sh [seconds] [build dir] [target...]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SECONDS_TO_RUN=${1:-20}
BUILD_DIR=${2:-${FUZZ_BUILD_DIR:-$HERE/../../../build/fuzz-image}}
shift $(( $# > 2 ? 2 : $# ))
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then TARGETS=(exif_fuzzer image_readers_fuzzer image_copies_fuzzer); fi
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed; skipping the fuzz run" >&2
  exit 0
fi
cmake -S "$HERE" -B "$BUILD_DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j4 >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Every input must finish within 1 GB: a few KB of crafted bytes that take
# more fail the run. The time allowed for one input is generous, as it is
# wall-clock time on a machine that may be busy; the CPU time of crafted
# files is held by the hostile tests.
LIMITS=(-timeout=60 -rss_limit_mb=1024 -malloc_limit_mb=1024)
for target in "${TARGETS[@]}"; do
  # Files that once cost too much, each run once; larger than the fuzzing
  # inputs below.
  "$BUILD_DIR/$target" "${LIMITS[@]}" -artifact_prefix="$BUILD_DIR/$target-" \
    "$HERE"/regressions/*
  CORPUS="$BUILD_DIR/corpus-$target"
  mkdir -p "$CORPUS"
  cp -n "$HERE"/seeds/* "$CORPUS"/ 2>/dev/null || true
  "$BUILD_DIR/$target" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 "${LIMITS[@]}" \
    -print_final_stats=1 -artifact_prefix="$BUILD_DIR/$target-" "$CORPUS"
done
