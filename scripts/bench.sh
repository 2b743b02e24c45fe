#!/usr/bin/env bash
# Runs every benchmark (scripts/bench-*.sh); each prints its figures beside a reference tool's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shopt -s nullglob
for b in scripts/bench-*.sh; do
  printf '\n=== %s ===\n' "$(basename "$b" .sh)"
  bash "$b" "$BUILD"
done
