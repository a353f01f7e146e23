#!/usr/bin/env bash
# make_test.sh BUILD JOBS FUZZ_SECONDS: every test, the quickest verdict
# first. The build's own tests run as soon as the build is made. Meanwhile
# the AddressSanitizer+UBSan build (with the fuzz targets) and the
# ThreadSanitizer build are made at a lower priority on the cores the first
# build leaves idle, and each runs its tests as soon as it is made and the
# first build is done, into a log of its own (BUILD/logs). Their verdicts
# are shown in a fixed order after the build's own: the sanitizers'
# journey, the ThreadSanitizer run, then every fuzz target at once
# (FUZZ_SECONDS each, 0: none).
set -euo pipefail
build=$1
jobs=$2
fuzz_seconds=$3
asan=$build/asan
tsan=$build/tsan
configure=scripts/configure.sh
logs=$build/logs
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
# The verdicts of an earlier run are not this run's.
rm -f "$logs"/*.status "$logs"/*.built

scripts/ensure_deps.sh build test-packages
# The browser journey's node packages come while the builds are made.
(status=0; scripts/ensure_deps.sh browser >"$logs/browser-deps.log" 2>&1 || status=$?
 echo "$status" >"$logs/browser-deps.status") &
# The test builds link with lld, which takes about half the time of the
# default linker over the large test programs. The size-optimised module
# programs keep their own linker (their build links with GCC's link-time
# optimisation, which lld cannot read).
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
     -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
$configure "$build" set -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKORVANTA_WERROR=ON "${lld[@]}"
module_programs="$(cd "$build" && pwd)/module_program"

# The other two builds are configured in the background, each in a
# process group of its own, so that a failure stops them whole. The
# sanitizer builds pack the main build's module programs, the same
# programs, rather than building them once more, and keep line tables only
# as debug information, which is what their reports name lines with.
configure_asan() {
  scripts/configure_sanitizers.sh "$asan" -DKORVANTA_MODULE_PROGRAM_BUILD="$module_programs" "${lld[@]}"
}
configure_tsan() {
  CC=clang CXX=clang++ $configure "$tsan" set -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTA_TSAN=ON -DBUILD_TESTING=ON \
    -DKORVANTA_MODULE_PROGRAM_BUILD="$module_programs" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" "${lld[@]}"
}

# A background step's verdict: its exit status in NAME.status beside its
# log, written when it ends.
run_step() {  # run_step NAME COMMAND...: COMMAND's output into NAME.log
  local name=$1
  shift
  rm -f "$logs/$name.status"
  local status=0
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.status"
  return "$status"
}
# The tests of a background build wait for the first build to be done, so
# that it has the cores first; what a sanitizer build packs into modules
# waits for the first build's module programs.
own_built=$logs/own.built
modules_built=$logs/modules.built
wait_for() {  # wait_for FILE
  while [ ! -f "$1" ]; do sleep 0.5; done
}
# The browser journey waits on the title pictures' real pauses for most of
# its 45 s, so each build starts it alone as soon as the programs it runs
# are made (the target web_journey_programs, where the build has it) and
# makes the rest meanwhile; its other tests leave it out.
has_journey() {  # has_journey DIR
  local targets
  targets=$(ninja -C "$1" -t targets all 2>/dev/null) || return 1
  grep -q '^web_journey_programs:' <<<"$targets"
}
start_journey() {  # start_journey DIR NAME RUNNER...: the journey's programs, then the journey in the background
  local dir=$1 name=$2
  shift 2
  has_journey "$dir" || return 0
  "$@" cmake --build "$dir" -j "$jobs" --target web_journey_programs || return
  wait_for "$logs/browser-deps.status"
  if [ "$(cat "$logs/browser-deps.status")" != 0 ]; then
    cat "$logs/browser-deps.log" >&2
    return 1
  fi
  run_step "$name-journey" "$@" ctest --test-dir "$dir" --output-on-failure -R '^web_journey$' &
  journey_pid=$!
}
journey_pid=
asan_run() {  # asan_run COMMAND...: COMMAND with the sanitizers' settings
  nice -n 5 env ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 "$@"
}
# What build DIR makes before the module programs are there: of the
# programs the browser journey runs, those that need no module program
# (where the build has the journey), else the test programs that need none.
early_targets() {
  local dir=$1 target candidates
  if has_journey "$dir"; then
    candidates="korvanta-installer korvanta-command korvanta frontend_modules"
  else
    candidates=$(ninja -C "$dir" -t targets all | sed -n 's/^\([a-z_]*_tests\): phony$/\1/p' | grep -v ^cmake_)
  fi
  for target in $candidates; do
    [[ $(ninja -C "$dir" -t inputs "$target") == *module_program* ]] || echo "$target"
  done
}
asan_chain() {
  run_step asan-configure configure_asan || return
  local early
  early=$(early_targets "$asan")
  # shellcheck disable=SC2086
  run_step asan-early-build nice -n 5 cmake --build "$asan" -j "$jobs" --target ${early:-platform} || return
  wait_for "$modules_built"
  start_journey "$asan" asan asan_run || return
  run_step asan-build nice -n 5 cmake --build "$asan" -j "$jobs" || return
  wait_for "$own_built"
  # The fuzz targets of this build run beside its tests.
  if [ "$fuzz_seconds" != 0 ]; then
    run_step asan-fuzz-run nice -n 10 scripts/run_fuzzers.sh "$asan/tests" "$fuzz_seconds" fuzz/corpus &
  fi
  local status=0
  run_step asan-tests asan_run ctest --test-dir "$asan" --output-on-failure -j "$jobs" -E '^web_journey$' || status=$?
  wait
  return $status
}
tsan_chain() {
  run_step tsan-configure configure_tsan || return
  run_step tsan-early-build nice -n 10 cmake --build "$tsan" -j "$jobs" --target platform_tests frontends_tests || return
  wait_for "$modules_built"
  run_step tsan-build nice -n 10 make --no-print-directory tsan-build BUILD="$build" JOBS="$jobs" || return
  wait_for "$own_built"
  run_step tsan-tests nice -n 5 make --no-print-directory tsan BUILD="$build" JOBS="$jobs"
}

set -m
declare -A chain
stop_background() {
  for pid in "${chain[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
}
trap stop_background EXIT
asan_chain &
chain[asan]=$!
tsan_chain &
chain[tsan]=$!
set +m
# The module programs first, which the sanitizer builds take from this one.
cmake --build "$build" -j "$jobs" --target small_programs
touch "$modules_built"

echo "=== the build's own tests"
start_journey "$build" own
cmake --build "$build" -j "$jobs"
touch "$own_built"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -E '^web_journey$'

# verdict NAME STEP: shows the log of a finished step; a test step's whole,
# a build step's end only when it failed, which ends the run.
verdict() {
  local name=$1 step=$2
  local log=$logs/$name-$step.log
  local tests=false
  case $step in tests|journey|fuzz-run) tests=true ;; esac
  if [ "$(cat "$logs/$name-$step.status")" != 0 ]; then
    if $tests; then cat "$log"; else tail -n 80 "$log"; fi
    echo "the $name $step step failed (log: $log)" >&2
    exit 1
  fi
  if $tests; then cat "$log"; fi
}
if [ -n "$journey_pid" ]; then
  wait "$journey_pid" || true
  verdict own journey
fi

# shown NAME TITLE STEP...: waits for the background chain's steps in
# order and shows their verdicts; the first that failed ends the run.
shown() {
  local name=$1 title=$2
  shift 2
  echo "=== $title"
  for step in "$@"; do
    local status=$logs/$name-$step.status
    while [ ! -f "$status" ] && kill -0 "${chain[$name]}" 2>/dev/null; do sleep 0.5; done
    if [ ! -f "$status" ]; then
      echo "the $name $step step did not finish (log: $logs/$name-$step.log)" >&2
      exit 1
    fi
    verdict "$name" "$step"
  done
}
asan_steps=(configure early-build build tests)
has_journey "$asan" && asan_steps+=(journey)
shown asan "the journey under AddressSanitizer and UndefinedBehaviorSanitizer" "${asan_steps[@]}"
shown tsan "the platform, the frontends and the journey under ThreadSanitizer" configure early-build build tests
if [ "$fuzz_seconds" = 0 ]; then
  echo "=== fuzzing skipped (FUZZ_SECONDS=0)"
  exit 0
fi
shown asan "the fuzz targets" fuzz-run
