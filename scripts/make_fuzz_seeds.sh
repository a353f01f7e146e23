#!/usr/bin/env bash
# make_fuzz_seeds.sh [BUILD]: writes the seeds of fuzz/corpus that come from
# built files (the title pictures and the packed images of KORVANTA.OVL and
# KORVANTA.EXE, and the previews of the title pictures as PNG files)
# again from BUILD's distribution.
set -euo pipefail
build=${1:-build}
corpus=fuzz/corpus
for name in KORV_001 KORV_002; do
  lower=$(echo "$name" | tr 'A-Z' 'a-z')
  { printf '\0'; cat "$build/dist/$name.DAT"; } > "$corpus/title_picture_fuzz/$lower.dat"
done
# The module header's bytes 24-27 give the length of the image after it.
for module in KORVANTA.OVL KORVANTA.EXE; do
  image_bytes=$(od -An -t u4 -j 24 -N 4 "$build/dist/$module" | tr -d ' ')
  seed=$(echo "$module" | tr 'A-Z.' 'a-z_')_image
  head -c $((32 + image_bytes)) "$build/dist/$module" | tail -c "$image_bytes" > "$corpus/packed_image_fuzz/$seed"
done
cp "$build/dist/KORVANTA.BAT" "$corpus/batch_file_fuzz/korvanta.bat"
cp "$build/dist/KORVANTA.BAT" "$corpus/command_line_fuzz/korvanta.bat"
# The previews korvanta-mkdist writes of the title pictures: PNG files as a
# person may give them to --title-1 and --title-2.
previews=$(mktemp -d)
trap 'rm -rf "$previews"' EXIT
"$build/bin/korvanta-mkdist" "$previews/dist" --starter "$build/modules/KORVANTA.EXE" --preview "$previews/png" \
  >/dev/null 2>&1
for name in KORV_001 KORV_002; do
  cp "$previews/png/$name.png" "$corpus/own_title_fuzz/$(echo "$name" | tr 'A-Z' 'a-z').png"
done
