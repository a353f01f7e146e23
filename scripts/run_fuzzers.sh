#!/usr/bin/env bash
# Runs every fuzz target in a folder for a bounded time; fails on the first
# crash, leak or sanitizer report.
set -euo pipefail
bin_dir=$1
seconds=$2
shopt -s nullglob
targets=("$bin_dir"/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1; then
    tail -n 40 "$corpus.log"
    echo "fuzz target $name failed" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+ *DONE|Done)' "$corpus.log" | tail -n 1 || true
  rm -rf "$corpus" "$corpus.log"
done
