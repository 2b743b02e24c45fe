#!/usr/bin/env bash
# Bridge round trips (desktop and served mode) and time to first paint, beside plain Chromium.
#   scripts/bench-host.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
BIN="$BUILD/src/main/kelt-code"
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
for n in $(seq 141 190); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUM=$n; break; }
done
Xvfb ":$DISPLAY_NUM" -screen 0 1600x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] && break; sleep 0.05; done
export DISPLAY=":$DISPLAY_NUM" GDK_BACKEND=x11
unset WAYLAND_DISPLAY
dbus-run-session -- node tests/window/bench_host.mjs "$BIN" "$WORK" 2> >(grep -v '^dbus-daemon\|SpiRegistry' >&2)
