#!/usr/bin/env bash
# Builds the libFuzzer target over the archive reader and unpacker with clang
# in its own build folder and runs it for a bounded time. Installs nothing:
# without a clang that can link libFuzzer it says so and passes. Fails only
# when the fuzzer finds a crash, a hang, a leak or undefined behaviour (the
# input is kept in the build folder), or when our own code does not compile.
#   QM_FUZZ_BUILD    build folder (default build-fuzz)
#   QM_FUZZ_SECONDS  run time (default 60)
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD="${QM_FUZZ_BUILD:-build-fuzz}"
SECONDS_TOTAL="${QM_FUZZ_SECONDS:-60}"
CXX="${QM_FUZZ_CXX:-clang++}"

if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "fuzz: $CXX not found; skipped"
  exit 0
fi
mkdir -p "$BUILD/corpus"
probe="$BUILD/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe"
if ! "$CXX" -fsanitize=fuzzer "$probe" -o "$BUILD/probe" >/dev/null 2>&1; then
  echo "fuzz: $CXX cannot link libFuzzer here; skipped"
  exit 0
fi

echo "fuzz: building $BUILD/archive_fuzz"
if ! "$CXX" -std=c++20 -O1 -g -I. \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    fuzz/archive_fuzz.cpp archive/archive_reader.cpp -o "$BUILD/archive_fuzz"; then
  echo "fuzz: build failed"
  exit 1
fi

cp -n fuzz/corpus/* "$BUILD/corpus/" 2>/dev/null || true
echo "fuzz: running for ${SECONDS_TOTAL}s"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" \
  "$BUILD/archive_fuzz" "$BUILD/corpus" \
    -max_total_time="$SECONDS_TOTAL" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/" -print_final_stats=1 >"$BUILD/fuzz.log" 2>&1
status=$?
tail -n 15 "$BUILD/fuzz.log"
if [ "$status" -ne 0 ]; then
  echo "fuzz: the fuzzer found a fault (exit $status); see $BUILD/fuzz.log and $BUILD/crash-* / timeout-* / leak-*"
  exit 1
fi
echo "fuzz: no faults found"
