#!/usr/bin/env bash
# Builds the program (Release) and starts it on the simulated hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVI_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target DorviLaser
exec build/release/app/DorviLaser "$@"
