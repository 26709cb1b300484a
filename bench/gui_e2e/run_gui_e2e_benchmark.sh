#!/usr/bin/env bash
# Runs the whole-program benchmark on an X server of its own. By hand, on a
# Release tree:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target gui_e2e_benchmark
#   bench/gui_e2e/run_gui_e2e_benchmark.sh build/release
set -eu
BUILD=${1:-build/release}
HERE=$(cd "$(dirname "$0")" && pwd)
exec bash "$HERE/../../tests/gui_e2e/run_on_xvfb.sh" "$BUILD/bench/gui_e2e/gui_e2e_benchmark"
