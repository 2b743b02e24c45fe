#!/usr/bin/env bash
# The window suite: the real kelt-code window under Xvfb, driven by WebKitWebDriver.
#   scripts/window-test.sh <build dir>
# Leaves the window's screenshot in <build dir>/window-test/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
BIN="$BUILD/src/desktop/kelt-code"
if [ ! -x "$BIN" ]; then
  echo "window suite: $BIN is not built (make build)" >&2
  exit 1
fi
for tool in Xvfb WebKitWebDriver xwininfo xwd node dbus-run-session chromium; do
  command -v "$tool" >/dev/null || { echo "window suite: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
if [ ! -d ui/node_modules/playwright-core ]; then
  echo "window suite: ui/node_modules/playwright-core is missing (scripts/deps.sh runs npm ci)" >&2
  exit 1
fi

WORK="$BUILD/window-test"
rm -rf "$WORK"
mkdir -p "$WORK"

# A display of our own, whatever the caller has.
source scripts/lib/private_display.sh
start_private_display 90 140 "$WORK/xvfb.log"

echo "window suite: a development server off the loopback host stops start-up with status 101"
status=0
KELT_DEV_URL=http://example.com:1420 XDG_DATA_HOME="$WORK/refused" "$BIN" 2>"$WORK/refused.err" || status=$?
if [ "$status" -ne 101 ] || ! grep -q "cannot build the application configuration" "$WORK/refused.err"; then
  echo "expected exit 101 with a diagnostic, got $status: $(cat "$WORK/refused.err")" >&2
  exit 1
fi

dbus-run-session -- node --test-reporter=spec tests/window/window_suite.mjs "$BIN" "$WORK"
echo "window suite: the web process's sandbox"
dbus-run-session -- node --test-reporter=spec tests/window/sandbox_suite.mjs "$BIN" "$WORK"
echo "window suite: screenshot in $WORK/window.png"

echo "window suite: served mode in Chromium"
node --test-reporter=spec tests/window/served_suite.mjs "$BIN" "$WORK"
