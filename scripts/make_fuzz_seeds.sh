#!/usr/bin/env bash
# make_fuzz_seeds.sh [BUILD]: writes the seeds of fuzz/corpus that come from
# built files (the title pictures and the packed images of KORVANTA.OVL and
# KORVANTA.EXE, and the two modules whole for the header checks) again from
# BUILD's distribution.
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
# The header checks take the module file after one byte that chooses the
# machine (program_module_fuzz.cpp): 0Fh a coprocessor, the module's own
# runtime and 640 KiB; 0Dh the build's runtime. The padding is left out.
for module in KORVANTA.OVL:0F KORVANTA.EXE:0D; do
  file=${module%:*}
  image_bytes=$(od -An -t u4 -j 24 -N 4 "$build/dist/$file" | tr -d ' ')
  seed=$(echo "$file" | tr 'A-Z.' 'a-z_')
  { printf "\x${module#*:}"; head -c $((32 + image_bytes)) "$build/dist/$file"; } > "$corpus/program_module_fuzz/$seed"
done
cp "$build/dist/KORVANTA.BAT" "$corpus/batch_file_fuzz/korvanta.bat"
cp "$build/dist/KORVANTA.BAT" "$corpus/command_line_fuzz/korvanta.bat"
