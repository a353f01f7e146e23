#!/usr/bin/env bash
# configure_sanitizers.sh DIR [OPTION...]: configures DIR as the sanitizer
# build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, every
# test, and the fuzz targets beside them, which share its libraries
# (compiled once, with the fuzzer's coverage). The libraries are optimised
# -O1 so that the fuzz targets get through many inputs, keep their
# assertions, and carry line tables, which the reports name lines with; the
# test programs' own files compile unoptimised. A DIR a compiler other
# than clang configured is made again from nothing.
set -euo pipefail
dir=$1
shift
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
flags="-O1 -gline-tables-only"
CC=clang CXX=clang++ exec "$(dirname "$0")/configure.sh" "$dir" set -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANTA_SANITIZE=ON -DKORVANTA_FUZZ=ON -DBUILD_TESTING=ON -DKORVANTA_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" \
  -DKORVANTA_TEST_COMPILE_OPTIONS=-O0 "$@"
