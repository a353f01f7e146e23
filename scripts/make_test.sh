#!/usr/bin/env bash
# make_test.sh BUILD JOBS FUZZ_SECONDS: every test, the quickest verdict
# first. The build's own tests run as soon as the build is made; the
# sanitizer build and the fuzz build are made meanwhile at a lower priority
# on the cores the first build leaves idle, then the journey runs again
# under ASan and UBSan, then every fuzz target at once (FUZZ_SECONDS each,
# 0: none).
set -euo pipefail
build=$1
jobs=$2
fuzz_seconds=$3
asan=$build/asan
fuzz=$build/fuzz
configure=scripts/configure.sh
logs=$build/logs

scripts/ensure_deps.sh build test
$configure "$build" set -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKORVANTA_WERROR=ON
# The sanitizer build packs the main build's module program, the same
# program, rather than building it once more.
$configure "$asan" set -DCMAKE_BUILD_TYPE=Debug -DKORVANTA_SANITIZE=ON -DBUILD_TESTING=ON -DKORVANTA_WERROR=ON \
  -DKORVANTA_MODULE_PROGRAM_BUILD="$(cd "$build" && pwd)/module_program"
if [ "$fuzz_seconds" != 0 ]; then
  # No fuzz target reaches the window: the fuzz build leaves it out.
  CC=clang CXX=clang++ $configure "$fuzz" set -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTA_FUZZ=ON \
    -DKORVANTA_UNIT_TESTS_ONLY=ON -DKORVANTA_WERROR=ON -DKORVANTA_WINDOW=OFF
fi
mkdir -p "$logs"

# Each background build in a process group of its own, so that a failure
# of the first stops them whole.
set -m
background=()
stop_background() {
  for pid in "${background[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
}
trap stop_background EXIT
if [ "$fuzz_seconds" != 0 ]; then
  nice -n 15 cmake --build "$fuzz" -j "$jobs" --target fuzzers >"$logs/fuzz-build.log" 2>&1 &
  fuzz_build=$!
  background+=("$fuzz_build")
fi
# The module program first, which the sanitizer build needs from this one.
cmake --build "$build" -j "$jobs" --target small_programs
nice -n 10 cmake --build "$asan" -j "$jobs" >"$logs/asan-build.log" 2>&1 &
asan_build=$!
background+=("$asan_build")
set +m

finished() {  # finished PID LOG NAME: waits for a background build
  if ! wait "$1"; then
    tail -n 60 "$2"
    echo "the $3 build failed (log: $2)" >&2
    exit 1
  fi
}

echo "=== the build's own tests"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "=== the journey under AddressSanitizer and UndefinedBehaviorSanitizer"
finished "$asan_build" "$logs/asan-build.log" sanitizer
ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
  ctest --test-dir "$asan" --output-on-failure -j "$jobs"

echo "=== the platform, the frontends and the journey under ThreadSanitizer"
make --no-print-directory tsan BUILD="$build" JOBS="$jobs"

if [ "$fuzz_seconds" = 0 ]; then
  echo "=== fuzzing skipped (FUZZ_SECONDS=0)"
  exit 0
fi
echo "=== the fuzz targets"
finished "$fuzz_build" "$logs/fuzz-build.log" fuzz
scripts/run_fuzzers.sh "$fuzz/tests" "$fuzz_seconds" fuzz/corpus
