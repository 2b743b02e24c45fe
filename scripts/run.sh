#!/usr/bin/env bash
# Starts the product: the companion service (unless something already answers on its port) and
# the desktop program, as a window when there is a display and in served mode otherwise.
#   scripts/run.sh <build dir> [kelt-code arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift || true
APP="$BUILD/src/desktop/kelt-code"
COMPANION="$BUILD/companion/kelt-companion"

if [ ! -x "$APP" ]; then
  echo "kelt-code is not built (a KELT_NATIVE_ONLY build?); the command table answers through:"
  echo "  $BUILD/src/core/kelt-invoke <command> '<json arguments>'"
  exit 1
fi

companion_pid=""
stop_companion() {
  if [ -n "$companion_pid" ]; then
    kill "$companion_pid" 2>/dev/null || true
    wait "$companion_pid" 2>/dev/null || true
  fi
}
trap stop_companion EXIT
trap 'exit 130' INT TERM

port_answers() { (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; }

if [ -x "$COMPANION" ]; then
  if port_answers 3001; then
    echo "Something already answers on 127.0.0.1:3001; using it as the companion service."
  else
    "$COMPANION" --host 127.0.0.1 --port 3001 &
    companion_pid=$!
    for _ in $(seq 100); do port_answers 3001 && break; sleep 0.1; done
  fi
else
  echo "The companion service is not built ($COMPANION); accounts and chats will be unavailable."
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$APP" "$@"
else
  echo "No display: serving the interface to a browser on this machine (an SSH tunnel works too)."
  "$APP" --serve "$@"
fi
