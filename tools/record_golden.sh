#!/usr/bin/env bash
# Records the golden replays anew (tests/golden/data): only when an issue asks
# for play to change, since it makes today's play the one every later build
# is held to. Review the difference of the digests before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target record_golden
mkdir -p tests/golden/data
QM_GOLDEN_OUT="$PWD/tests/golden/data" build/tests/record_golden "$@"
