#!/usr/bin/env bash
# Sets up, builds (Release, then AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
JOBS="$(nproc)"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
  # A virtual display for the runs that open a real window; the rest draw
  # offscreen on the software rasterizer.
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure -j"$JOBS"
}

run_suite build -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON -DQM_BENCH=ON
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON -DQM_TESTS=ON -DQM_BENCH=OFF
if [ -x tools/fuzz.sh ]; then tools/fuzz.sh; fi
