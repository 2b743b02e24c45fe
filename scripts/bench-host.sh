#!/usr/bin/env bash
# Bridge round trips (desktop and served mode) and time to first paint, beside plain Chromium.
#   scripts/bench-host.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
BIN="$BUILD/src/desktop/kelt-code"
if [ ! -x "$BIN" ]; then
  echo "bench-host: $BIN is not built; skipped"
  exit 0
fi
if [ ! -d ui/node_modules/playwright-core ]; then
  echo "bench-host: ui/node_modules/playwright-core is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
WORK="$BUILD/bench-host"
rm -rf "$WORK"
mkdir -p "$WORK"
source scripts/lib/private_display.sh
start_private_display 141 190 "$WORK/xvfb.log"
dbus-run-session -- node tests/window/bench_host.mjs "$BIN" "$WORK" 2> >(grep -v '^dbus-daemon\|SpiRegistry' >&2)
