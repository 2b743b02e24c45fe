#!/usr/bin/env bash
# Served mode's bridge round trip from Chromium, beside plain clients with no browser.
#   scripts/bench-served.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
BIN="$BUILD/src/desktop/kelt-code"
if [ ! -x "$BIN" ]; then
  echo "bench-served: $BIN is not built; skipped"
  exit 0
fi
if [ ! -d ui/node_modules/playwright-core ]; then
  echo "bench-served: ui/node_modules/playwright-core is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
node tests/window/bench_served.mjs "$BIN"
