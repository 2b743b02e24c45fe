#!/usr/bin/env bash
# The workspace on a generated project of 5,000 files in nested folders, in headless Chromium
# against kelt-code --serve: folder chosen → explorer drawn, a 10,000-line TypeScript file opened
# → editor painted, and key press → paint while typing in that file.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BIN=$BUILD/src/desktop/kelt-code
if [ ! -x "$BIN" ]; then
  echo "bench-workspace: $BIN is not built (make build)" >&2
  exit 1
fi
node scripts/bench_workspace.mjs "$BIN"
