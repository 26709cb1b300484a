#!/usr/bin/env bash
# The tree that ships: builds the Release tree as scripts/run.sh does
# (build/release, the project's libraries static), only what its tests need,
# and runs the tests of the label "ship" there: the whole program against
# the demo service on Qt's offscreen platform (signs in, opens an album, ends
# with exit 0; the brindle executable starts and ends with exit 0), the
# check that the message types are registered in a program that names none,
# and the start-up's heap warm-up under the system's allocator.
#
#   bash scripts/ship_test.sh [ctest options]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${SHIP_BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BUILD_BENCH=OFF \
  >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" \
  --target brindle fake_service shell_smoke_program wire_registration_tests \
    shell_heap_warmup_tests
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -L ship --timeout 900 "$@"
