#!/usr/bin/env bash
# check_deb.sh DEB_BUILD: checks the packages `make deb` made in DEB_BUILD:
# lintian finds no error; the package pulls in no SDL2; and the programs
# extracted from it (dpkg-deb -x into a temporary root) install the kit
# headless from the extracted distribution onto a temporary drive C:, to the
# success screen, with nothing of the build tree on the way.
set -euo pipefail
build=$(cd "$1" && pwd)
shopt -s nullglob
packages=("$build"/korvanta_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
  echo "check_deb.sh: expected one korvanta_*.deb in $build, found ${#packages[@]}" >&2
  exit 1
fi
package=${packages[0]}
echo "Checking $(basename "$package")"

# No error and no warning; lintian's notes (info, pedantic) are shown only.
lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$build"/*.deb

depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
if grep -qi sdl <<<"$depends"; then
  echo "check_deb.sh: the terminal package depends on SDL2" >&2
  exit 1
fi
for window in "$build"/korvanta-window_*.deb; do
  window_depends=$(dpkg-deb -f "$window" Depends)
  echo "korvanta-window Depends: $window_depends"
  if ! grep -q 'console-data | unifont' <<<"$window_depends"; then
    echo "check_deb.sh: the window package does not depend on a PC font (console-data | unifont)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/root"
programs="$work/root/usr/bin"
for program in korvanta korvanta-installer korvanta-command korvanta-mkdist; do
  "$programs/$program" --version
done
cp -r "$work/root/usr/share/korvanta/dist" "$work/diskette"
mkdir -p "$work/home"
# The drive prompt: C; the introduction: Enter; the end screen: any key.
(cd "$work/diskette" &&
   echo "c Enter x" | env -i PATH=/usr/bin:/bin HOME="$work/home" KORVANTA_FRONTEND=headless \
     "$programs/korvanta-installer" >"$work/transcript" 2>"$work/errors") || true
band="I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F Ü H R T"
if ! grep -qF "$band" "$work/transcript" || [ -s "$work/errors" ]; then
  tail -n 30 "$work/transcript"
  cat "$work/errors"
  echo "check_deb.sh: the extracted programs did not install the kit" >&2
  exit 1
fi
installed="$work/home/.local/share/korvanta/drive_c"
count=$(find "$installed/KORVANTA" -type f | wc -l)
if [ "$count" -ne 16 ] || [ ! -f "$installed/KORVANTA.BAT" ]; then
  echo "check_deb.sh: drive C: holds $count files in KORVANTA" >&2
  exit 1
fi
echo "The extracted package installed the kit onto $installed"
