#!/usr/bin/env bash
# Builds the image-package reader's libFuzzer target with clang (a no-op once
# the tree has built it) and runs it for a bounded time (default 20 s).
# Usage: run.sh [seconds] [build dir]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SECONDS_TO_RUN=${1:-20}
BUILD_DIR=${2:-${FUZZ_BUILD_DIR:-$HERE/../../../build/fuzz-transport-core}}
# Exit code 77 tells CTest the run was skipped.
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed; skipping the fuzz run" >&2
  exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "clang's libFuzzer runtime (libclang-rt-*-dev) is missing; skipping the fuzz run" >&2
  exit 77
fi
cmake -S "$HERE" -B "$BUILD_DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j4 >/dev/null
CORPUS="$BUILD_DIR/corpus"
mkdir -p "$CORPUS"
cp -n "$HERE"/seeds/* "$CORPUS"/ 2>/dev/null || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Every input must finish within 10 s and 1 GB. A finding exits with 1:
# libFuzzer's own 77 would read as a skipped run.
exec "$BUILD_DIR/image_package_parser_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=1024 -print_final_stats=1 -error_exitcode=1 \
  -artifact_prefix="$BUILD_DIR/" "$CORPUS"
