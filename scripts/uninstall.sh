#!/usr/bin/env bash
# uninstall.sh MANIFEST: removes what `make install` put, as the manifest
# `cmake --install` wrote lists it, below $DESTDIR when that is set (as it
# was for the installation), and then the kit's own folders it leaves
# empty. Folders the kit shares with others (bin/, share/man/man1/, ...)
# stay.
set -euo pipefail
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "uninstall.sh: $manifest is missing: nothing was installed from this build folder" >&2
  exit 1
fi
removed=0
folders=()
destdir=${DESTDIR:-}
while IFS= read -r listed || [ -n "$listed" ]; do
  [ -n "$listed" ] || continue
  path=$destdir$listed
  if [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    removed=$((removed + 1))
  fi
  folder=$(dirname -- "$path")
  while [[ ${folder#"$destdir"} == *korvanta* ]]; do
    folders+=("$folder")
    folder=$(dirname -- "$folder")
  done
done <"$manifest"
# Deepest first, so a folder's own empty folders go before it.
if [ ${#folders[@]} -gt 0 ]; then
  printf '%s\n' "${folders[@]}" | sort -u -r | while IFS= read -r folder; do
    rmdir --ignore-fail-on-non-empty -- "$folder" 2>/dev/null || true
  done
fi
echo "uninstall.sh: removed $removed files listed in $manifest"
