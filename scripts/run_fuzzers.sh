#!/usr/bin/env bash
# run_fuzzers.sh BIN_DIR SECONDS [CORPUS_DIR]: runs every fuzz target in
# BIN_DIR at once, at most one per core, each for SECONDS, starting from its
# seeds in CORPUS_DIR/<target> (read only: what a run finds goes to a
# temporary folder). Fails when any target reports a crash, leak, timeout or
# sanitizer finding, and prints the end of that target's log.
set -euo pipefail
bin_dir=$1
seconds=$2
corpus_root=${3:-}
if [ "$seconds" = 0 ]; then
  echo "fuzzing skipped (0 seconds)"
  exit 0
fi
shopt -s nullglob
targets=("$bin_dir"/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What a failing target leaves (the input that crashed) is kept here.
artifacts=$(mkdir -p "$bin_dir/../fuzz_artifacts" && cd "$bin_dir/../fuzz_artifacts" && pwd)
jobs=$(nproc)
[ "$jobs" -gt ${#targets[@]} ] && jobs=${#targets[@]}
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"

fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  local found="$work/$name.found" log="$work/$name.log"
  mkdir -p "$found"
  local seeds=()
  [ -n "$corpus_root" ] && [ -d "$corpus_root/$name" ] && seeds=("$corpus_root/$name")
  # One input that runs longer than 20 s counts as a hang.
  if "$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=0 \
       -artifact_prefix="$artifacts/$name-" "$found" "${seeds[@]}" >"$log" 2>&1; then
    echo "$name: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1 || echo done)"
  else
    tail -n 40 "$log"
    echo "fuzz target $name failed; its input is in $artifacts" >&2
    return 1
  fi
}
export -f fuzz_one
export work seconds corpus_root artifacts
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
