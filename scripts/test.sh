#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVI_SANITIZE=ON -DDORVI_BUILD_BENCH=ON \
      --graphviz=build/test/targets.dot
scripts/check-layers.sh --graph build/test/targets.dot
cmake --build build/test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300
