#!/usr/bin/env bash
# Prints the share of a core a program uses while it waits for a key that
# does not come (goal: under 1 %). Usage: bench/idle_cpu.sh [BUILD] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-5}
"$build/bench/idle_key_wait" "$seconds"
