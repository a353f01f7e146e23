#!/usr/bin/env bash
# picture_decoder_rounds.sh BEFORE NOW [ROUNDS]: runs two builds of
# picture_decoder_bench (two paths to the program) alternately, ROUNDS
# rounds (3 unless given), and prints each round's load and each build's
# medians of the decoder and the file's part, so that two builds are
# compared in the same minute on the shared machine.
set -euo pipefail
before=$1
now=$2
rounds=${3:-3}
for build in "$before" "$now"; do
  [ -x "$build" ] || { echo "no program at $build" >&2; exit 1; }
done
for round in $(seq "$rounds"); do
  echo "round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  for build in "$before" "$now"; do
    name=$([ "$build" = "$before" ] && echo before || echo now)
    "$build" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_filter='TitlePicture|FileOpen' 2>/dev/null |
      awk -v name="$name" '/_median/ { print name, $1, $(NF-2), $(NF-1), $NF }'
  done
done
