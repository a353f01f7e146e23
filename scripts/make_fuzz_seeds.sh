#!/usr/bin/env bash
# make_fuzz_seeds.sh [BUILD]: writes the seeds of fuzz/corpus that come from
# built files (the title pictures and the packed images of KORVANTA.OVL and
# KORVANTA.EXE, the two modules whole for the header checks, the previews
# of the title pictures as PNG files, the start of the diskette image) again
# from BUILD's distribution, and the disk images mkfs.fat and mtools make.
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
# The previews korvanta-mkdist writes of the title pictures: PNG files as a
# person may give them to --title-1 and --title-2.
previews=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$work" "$previews"' EXIT
"$build/bin/korvanta-mkdist" "$previews/dist" --starter "$build/modules/KORVANTA.EXE" --preview "$previews/png" \
  >/dev/null 2>&1
for name in KORV_001 KORV_002; do
  cp "$previews/png/$name.png" "$corpus/own_title_fuzz/$(echo "$name" | tr 'A-Z' 'a-z').png"
done
# Disk images: the start of the kit's diskette (boot sector, FATs, root
# folder and its first clusters; the fuzz target pads a short image with
# zeros), a whole small FAT12 image and the start of a FAT16 one, each with
# a long name, a subfolder and (FAT12) a deleted entry.
images=$corpus/fat_image_fuzz
head -c 20992 "$build/dist/KORVANTA.IMG" > "$images/korvanta_img_start"
export MTOOLS_SKIP_CHECK=1
printf 'hello\r\n' > "$work/README.TXT"
printf 'long' > "$work/Long File Name.txt"
printf 'gone' > "$work/ALT.TXT"
printf 'inner' > "$work/INNER.TXT"
mkfs.fat -C -F 12 -n KORVANTA --invariant "$work/f12.img" 64 >/dev/null
mcopy -i "$work/f12.img" "$work/README.TXT" "$work/Long File Name.txt" "$work/ALT.TXT" ::/
mmd -i "$work/f12.img" ::/SUB
mcopy -i "$work/f12.img" "$work/INNER.TXT" ::/SUB/
mdel -i "$work/f12.img" ::/ALT.TXT
cp "$work/f12.img" "$images/fat12_whole.img"
mkfs.fat -C -F 16 -s 1 -r 64 -n PLATTE --invariant "$work/f16.img" 2200 >/dev/null
mcopy -i "$work/f16.img" "$work/README.TXT" "$work/Long File Name.txt" ::/
mmd -i "$work/f16.img" ::/SUB
mcopy -i "$work/f16.img" "$work/INNER.TXT" ::/SUB/
head -c 24064 "$work/f16.img" > "$images/fat16_start.img"
