#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, the game's libraries instrumented, with
# AddressSanitizer and UndefinedBehaviorSanitizer) with clang in their own
# build folder and runs each for its share of a bounded time, from seeds made
# from the built data. Installs nothing: without a clang that can link
# libFuzzer it says so and passes. Fails when a fuzzer finds a crash, a hang,
# a leak, undefined behaviour or a broken oracle (the input is kept in the
# build folder), or when our own code does not compile.
#   QM_FUZZ_BUILD    build folder (default build-fuzz)
#   QM_FUZZ_SECONDS  run time of all targets together (default 150)
#   QM_FUZZ_JOBS     targets run at once (default 1); each gets that many
#                    times its share of the time, never more than all of it
#   QM_FUZZ_DATA     the built game data (default build/run, else built here)
#   QM_FUZZ_TARGETS  the targets to run (default all)
# Prints a line per target (time, inputs run, inputs a second, result) and
# the inputs run in all.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD="${QM_FUZZ_BUILD:-build-fuzz}"
mkdir -p "$BUILD" && BUILD="$(cd "$BUILD" && pwd)"  # the targets work in a folder of their own
SECONDS_TOTAL="${QM_FUZZ_SECONDS:-150}"
CXX="${QM_FUZZ_CXX:-clang++}"
CC="${QM_FUZZ_CC:-clang}"

if ! command -v "$CXX" >/dev/null 2>&1 || ! command -v "$CC" >/dev/null 2>&1; then
  echo "fuzz: $CXX or $CC not found; skipped"
  exit 0
fi
probe="$BUILD/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe"
if ! "$CXX" -fsanitize=fuzzer "$probe" -o "$BUILD/probe" >/dev/null 2>&1; then
  echo "fuzz: $CXX cannot link libFuzzer here; skipped"
  exit 0
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "fuzz: building the targets in $BUILD"
start=$(date +%s)
if ! CC="$CC" CXX="$CXX" cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQM_FUZZ=ON -DQM_TESTS=OFF \
       -DQM_BENCH=OFF "${launcher[@]}" >"$BUILD/configure.log" 2>&1 ||
   ! cmake --build "$BUILD" -j"$(nproc)" --target fuzz_targets >"$BUILD/build.log" 2>&1; then
  tail -n 40 "$BUILD/configure.log" "$BUILD/build.log" 2>/dev/null
  echo "fuzz: build failed"
  exit 1
fi
echo "fuzz: built in $(( $(date +%s) - start ))s"

DATA="${QM_FUZZ_DATA:-build/run}"
if [ ! -d "$DATA/dat" ]; then
  echo "fuzz: no built data in $DATA; building it in $BUILD"
  if ! cmake --build "$BUILD" -j"$(nproc)" --target gamedata >>"$BUILD/build.log" 2>&1; then
    tail -n 40 "$BUILD/build.log"
    echo "fuzz: the data did not build"
    exit 1
  fi
  DATA="$BUILD/run"
fi
export QM_FUZZ_DATA="$(cd "$DATA" && pwd)"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Shares of the time: the playback targets run few inputs a second and get more.
declare -A SHARE=([replay_fuzz]=3 [script_fuzz]=3 [replay_save_fuzz]=2 [ending_fuzz]=2)
if [ -n "${QM_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$QM_FUZZ_TARGETS"
else
  targets=()
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
shares=0
for t in "${targets[@]}"; do shares=$((shares + ${SHARE[$t]:-1})); done

JOBS="${QM_FUZZ_JOBS:-1}"
[ "$JOBS" -ge 1 ] 2>/dev/null || JOBS=1
[ "$JOBS" -gt "${#targets[@]}" ] && JOBS=${#targets[@]}

# Runs target $1 for $2 seconds; its figures go to $BUILD/$1.result.
run_target() {
  local t="$1" seconds="$2"
  local corpus="$BUILD/corpus/$t" log="$BUILD/$t.log"
  mkdir -p "$corpus"
  if [ "$t" = archive_fuzz ]; then cp -n fuzz/corpus/* "$corpus/" 2>/dev/null || true; fi
  # Inputs that once found a fault, replayed first on every run.
  if [ -d "fuzz/corpus/${t%_fuzz}" ]; then cp -n "fuzz/corpus/${t%_fuzz}"/* "$corpus/" 2>/dev/null || true; fi
  # The targets make their seeds in the corpus folder. A large damaged picture
  # may take many seconds to decode under the sanitizers; a hang takes longer.
  QM_FUZZ_SEEDS="$corpus" "$BUILD/fuzz/$t" "$corpus" \
      -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -dict="$PWD/fuzz/limits.dict" \
      -artifact_prefix="$BUILD/$t-" -print_final_stats=1 >"$log" 2>&1
  local status=$?
  local runs rate
  runs="$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1)"
  rate="$(grep -Eo 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1)"
  echo "$seconds ${runs:-0} ${rate:-0} $status" >"$BUILD/$t.result"
}

# The longest first, so that the short ones fill in beside them.
order=()
while read -r _ t; do order+=("$t"); done < <(
  for t in "${targets[@]}"; do echo "${SHARE[$t]:-1} $t"; done | sort -s -k1,1nr)
declare -A TIME
for t in "${targets[@]}"; do
  seconds=$(( SECONDS_TOTAL * JOBS * ${SHARE[$t]:-1} / shares ))
  [ "$seconds" -gt "$SECONDS_TOTAL" ] && seconds=$SECONDS_TOTAL
  [ "$seconds" -lt 5 ] && seconds=5
  TIME[$t]=$seconds
  rm -f "$BUILD/$t.result"
done
echo "fuzz: ${#targets[@]} targets, $JOBS at a time, about ${SECONDS_TOTAL}s"
start=$(date +%s)
for t in "${order[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  run_target "$t" "${TIME[$t]}" &
done
wait
elapsed=$(( $(date +%s) - start ))

failed=()
total=0
for t in "${targets[@]}"; do
  read -r seconds runs rate status <"$BUILD/$t.result" 2>/dev/null ||
    { seconds=${TIME[$t]}; runs=0; rate=0; status=none; }
  total=$((total + runs))
  if [ "$status" = 0 ]; then result="no fault"; else result="FAULT (exit $status)"; failed+=("$t"); fi
  echo "fuzz: $t ${seconds}s, $runs inputs, $rate/s, $result"
done
echo "fuzz: $total inputs in all in ${elapsed}s"
for t in "${failed[@]}"; do
  grep -v '^kit:' "$BUILD/$t.log" | tail -n 30
  echo "fuzz: $t found a fault; see $BUILD/$t.log and $BUILD/$t-*"
done
if [ "${#failed[@]}" -ne 0 ]; then exit 1; fi
echo "fuzz: no faults found"
