#!/usr/bin/env bash
# Builds the program (Release) and starts it on the simulated hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVI_BUILD_TESTS=OFF
# The program with its libraries and tools: line_peers (the twin-track line's stand-ins), dorvi_regsvr, all that
# `cmake --install build/release --prefix DIR` puts into a whole program folder.
cmake --build build/release -j "$(nproc)"
# First use: a program folder without settings gets the simulated machine of scripts/sample-machine (motion
# card and platform in use, limits and safe box, the camera's field of view, camera images and a template).
if [ ! -d build/release/app/Parameter ]; then
  cp -r scripts/sample-machine/. build/release/app/
fi
exec build/release/app/DorviLaser "$@"
