#!/usr/bin/env bash
# Sets up, builds (Release, then AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
JOBS="$(nproc)"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# The sanitizer's tracking of dynamic TLS guesses a block's bounds from the
# bytes before it whenever the block starts 16 bytes into a page; with this
# C library that guess is garbage, and the leak check at exit then reads
# unmapped memory ("Tracer caught signal 11") about once in 200 runs that load
# the GL driver. Only the driver's libraries use dynamic TLS.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

PASSED=0
FAILED=0
run_suite() {
  local dir="$1"; shift
  if ! cmake -S . -B "$dir" "$@" >/dev/null || ! cmake --build "$dir" -j"$JOBS"; then
    echo "build failed in $dir"
    FAILED=$((FAILED + 1))
    return 1
  fi
  # A virtual display for the runs that open a real window; the rest draw
  # offscreen on the software rasterizer.
  local status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure -j"$JOBS" | tee "$dir/ctest.log" || status=1
  local summary total failed
  summary="$(grep -E '[0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | tail -1)"
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
  failed="$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")"
  PASSED=$((PASSED + ${total:-0} - ${failed:-0}))
  FAILED=$((FAILED + ${failed:-0}))
  if [ -z "$summary" ]; then FAILED=$((FAILED + 1)); status=1; fi
  return $status
}

overall=0
run_suite build -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON -DQM_BENCH=ON || overall=1
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON -DQM_TESTS=ON -DQM_BENCH=OFF || overall=1
# A replay recorded by the Release build plays back to the same result in the
# sanitizer build of the same commit.
cross_build_replay() {
  local folder
  folder="$(mktemp -d)"
  local ok=0
  if [ -x build/tests/test_menus ] && [ -x build-asan/tests/test_menus ] &&
     QM_REPLAY_RECORD_TO="$folder" build/tests/test_menus --gtest_filter='ReplayRoundTripTest.CrossBuildRecord' &&
     [ -f "$folder/result.txt" ] &&
     QM_REPLAY_PLAY_FROM="$folder" build-asan/tests/test_menus --gtest_filter='ReplayRoundTripTest.CrossBuildPlayback'; then
    ok=1
  fi
  rm -rf "$folder"
  if [ $ok = 1 ]; then
    PASSED=$((PASSED + 1))
  else
    echo "cross-build replay check failed"
    FAILED=$((FAILED + 1))
    return 1
  fi
}
cross_build_replay || overall=1
# Every test starts clean: each Release program once more, its tests shuffled
# and run twice in one process (a fixed seed, so a failure can be repeated).
# The golden sessions start a program of their own: theirs runs in two
# shards, as a test runner may split it, which that program must not see.
shuffled_runs() {
  local program name shards shard log status=0
  for program in build/tests/test_*; do
    [ -x "$program" ] || continue
    name="$(basename "$program")"
    # The end-to-end tests start the real game in a window; they run alone.
    [ "$name" = test_e2e ] && continue
    shards=1
    [ "$name" = test_golden ] && shards=2
    for ((shard = 0; shard < shards; shard++)); do
      log="build/$name.shuffled.log"
      [ "$shards" -gt 1 ] && log="build/$name.shuffled.shard$shard.log"
      if GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard xvfb-run -a -s "-screen 0 1280x1024x24" "$program" \
          --gtest_shuffle --gtest_random_seed=7 --gtest_repeat=2 >"$log" 2>&1; then
        PASSED=$((PASSED + 1))
      else
        echo "$program failed shuffled (seed 7, twice, shard $shard of $shards); see $log"
        FAILED=$((FAILED + 1))
        status=1
      fi
    done
  done
  return $status
}
shuffled_runs || overall=1
if [ -x tools/fuzz.sh ]; then tools/fuzz.sh || { overall=1; FAILED=$((FAILED + 1)); }; fi
echo "tests: ${PASSED} passed, ${FAILED} failed"
exit $overall
