#!/usr/bin/env bash
# kelt-code's window: first contentful paint (median of 5 plain launches) with its start-up phase
# table, and the idle memory of the host, network and web processes at the login screen and in the
# workspace.
#   scripts/bench-startup.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)
BIN="$BUILD/src/desktop/kelt-code"
if [ ! -x "$BIN" ]; then
  echo "bench-startup: $BIN is not built; skipped"
  exit 0
fi
for tool in Xvfb WebKitWebDriver node dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "bench-startup: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
WORK="$BUILD/bench-startup"
rm -rf "$WORK"
mkdir -p "$WORK"
source scripts/lib/private_display.sh
start_private_display 191 240 "$WORK/xvfb.log"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
# The session bus's own services (the keyring) print their settings on the same output: left out.
dbus-run-session -- node tests/window/bench_startup.mjs "$BIN" "$WORK" 2> >(grep -v '^dbus-daemon\|SpiRegistry' >&2) |
  grep -v '^GNOME_KEYRING\|^SSH_AUTH_SOCK'
