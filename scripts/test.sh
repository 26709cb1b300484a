#!/usr/bin/env bash
# Installs what is missing, builds the ASan+UBSan Debug tree and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The label "ship" lives in the tree that ships.
if [ "$#" -eq 2 ] && [ "$1" = -L ] && [ "$2" = ship ]; then
  exec bash scripts/ship_test.sh
fi
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build/asan}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLE_SANITIZE=address >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
