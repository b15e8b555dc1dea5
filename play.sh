#!/usr/bin/env bash
# Sets up, builds the game and its data, and starts it from its run folder.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/run
exec ./quellmoor
