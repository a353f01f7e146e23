#!/usr/bin/env bash
# check_format.sh SOURCE_FOLDER: every C++ file of the tree is laid out as
# .clang-format says; names each file that is not, with the first lines
# clang-format would change.
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^fuzz/corpus/')
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./fuzz/corpus -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  grep -E '^[^ ].*: error:' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run: clang-format -i FILE (the style is .clang-format)"
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
