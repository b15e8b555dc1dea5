#!/usr/bin/env bash
# Records the golden replays and the golden sessions anew (tests/golden/data
# and tests/golden/data/sessions): only when an issue asks for play, or the
# scenes around it, to change, since it makes today's behaviour the one every
# later build is held to. Review the difference of the digests before
# committing it. "--sessions" records only the sessions, "--replays" only the
# replays; other arguments go to the recorder.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=()
case "${1:-}" in
  --sessions) filter=(--gtest_filter='RecordSession.*'); shift ;;
  --replays) filter=(--gtest_filter='-RecordSession.*'); shift ;;
esac
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target record_golden
mkdir -p tests/golden/data/sessions
QM_GOLDEN_OUT="$PWD/tests/golden/data" build/tests/record_golden "${filter[@]}" "$@"
