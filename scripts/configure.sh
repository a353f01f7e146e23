#!/usr/bin/env bash
# configure.sh DIR keep|set OPTION... [-- OPTION...]: configures the CMake
# build folder DIR with Ninja, and runs CMake again only when a cache value
# differs from what is asked, so that a build with nothing changed starts at
# once. The options before `--` are given at the first configure and, with
# `set`, enforced afterwards too; those after `--` are always enforced.
set -euo pipefail
dir=$1
mode=$2
shift 2
first=()
always=()
seen_separator=0
for argument in "$@"; do
  if [ "$argument" = -- ]; then
    seen_separator=1
  elif [ $seen_separator -eq 0 ]; then
    first+=("$argument")
  else
    always+=("$argument")
  fi
done

if [ ! -f "$dir/build.ninja" ] || [ ! -f "$dir/CMakeCache.txt" ]; then
  exec cmake -S . -B "$dir" -G Ninja "${first[@]}" "${always[@]}"
fi

check=("${always[@]}")
[ "$mode" = set ] && check+=("${first[@]}")
for option in "${check[@]}"; do
  setting=${option#-D}
  name=${setting%%=*}
  wanted=${setting#*=}
  name=${name%%:*}
  current=$(sed -n "s/^${name}:[A-Z]*=//p" "$dir/CMakeCache.txt" | head -n 1)
  if [ "$current" != "$wanted" ]; then
    exec cmake -S . -B "$dir" "${check[@]}"
  fi
done
