#!/usr/bin/env bash
# check_man_page.sh FILE NAME.SECTION: renders the man page FILE with
# man -l at 80 columns and fails on any warning of man or groff, or when the
# page does not start with its own head line or lacks the sections every
# page has.
set -euo pipefail
file=$1
page=$2
name=${page%.*}
section=${page##*.}
if ! warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null); then
  echo "$file: man cannot render it: $warnings"
  exit 1
fi
if [ -n "$warnings" ]; then
  echo "$file: man reports:"
  echo "$warnings"
  exit 1
fi
text=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
# Here-strings rather than pipes into readers that stop early, whose
# writer would die of SIGPIPE.
head_line=${text%%$'\n'*}
case $head_line in
  "$name($section)"*) ;;
  *) echo "$file: head line is '$head_line', not $name($section)"; exit 1 ;;
esac
for heading in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
  if ! grep -qx "$heading" <<<"$text"; then
    echo "$file: no $heading section"
    exit 1
  fi
done
# Markup the page's source meant as bold or italic but scdoc left as it
# stands: an asterisk, a backtick, a doubled underscore, or an underscore
# that opens or closes a word.
leaked=$(grep -n -E '[*`]|__|(^|[[:space:]([])_[[:alnum:]<]|[[:alnum:]>]_($|[[:space:]).,;:]|\])' <<<"$text" || true)
if [ -n "$leaked" ]; then
  echo "$file: markup left in the rendered text:"
  echo "$leaked"
  exit 1
fi
name_line=$(grep -A1 -x NAME <<<"$text" | tail -n 1)
if [[ ! $name_line =~ ^\ *"$name"\ -\  ]]; then
  echo "$file: the NAME section does not name $name"
  exit 1
fi
echo "$file: renders without warnings"
