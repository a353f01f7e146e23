#!/usr/bin/env bash
# check_settings_docs.sh SETTINGS.md MAN_FOLDER PROGRAM...: the settings a
# person sets and the pages that list them agree. Every variable that opens
# a row of a settings table in SETTINGS.md before its "Building" section
# appears in the rendered man pages or in a program's --help, and every
# KORVANTA_ variable that a man page or a --help names has its row in
# SETTINGS.md. Letter-specific examples (KORVANTA_DRIVE_C_FREE) count as
# the general form (KORVANTA_DRIVE_<L>_FREE).
set -euo pipefail
settings=$1
man_folder=$2
shift 2

general() { sed -E 's/^(KORVANTA_(DRIVE|FAULT)_)[A-Z](_|$)/\1<L>\3/'; }

documented=$(sed -n '/^## Building/q; s/^| `\(KORVANTA_[A-Z_<>]*\)` |.*/\1/p' "$settings" | sort -u)
every_row=$(sed -n 's/^| `\(KORVANTA_[A-Z_<>]*\)` |.*/\1/p' "$settings" | sort -u)

shown=$(
  for page in "$man_folder"/*.gz; do MANWIDTH=200 MANROFFOPT=-rHY=0 man -l "$page" 2>/dev/null; done
  for program in "$@"; do "$program" --help; done
)
named=$(grep -o -E 'KORVANTA_[A-Z_]*(<L>(_[A-Z]+)?)?' <<<"$shown" | sed -E 's/_$//' | general | sort -u)

status=0
for variable in $documented; do
  if ! grep -qxF "$variable" <<<"$named"; then
    echo "$settings: $variable has a row but no man page or --help names it"
    status=1
  fi
done
for variable in $named; do
  if ! grep -qxF "$variable" <<<"$every_row"; then
    echo "a man page or --help names $variable, which has no row in $settings"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$(wc -w <<<"$documented") settings: each in the man pages or --help, and the reverse"
exit $status
