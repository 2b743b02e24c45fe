#!/usr/bin/env bash
# Load on the companion service: 200 concurrent clients reading and writing chats for 20 s
# against one service on loopback, with a fresh database. Targets: no errors, p99 of chat
# reads under 50 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
CLIENTS=${COMPANION_BENCH_CLIENTS:-200}
SECONDS_TO_RUN=${COMPANION_BENCH_SECONDS:-20}
SERVICE="$BUILD/companion/kelt-companion"
LOAD="$BUILD/companion/companion-load"
if [ ! -x "$SERVICE" ] || [ ! -x "$LOAD" ]; then
  echo "kelt-companion or companion-load is not built in $BUILD; skipping"
  exit 0
fi

work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/ready"
"$SERVICE" --port 0 --data-dir "$work/data" >"$work/ready" 2>"$work/service.log" &
service_pid=$!
read -r -t 20 line <"$work/ready" || { echo "the service did not start"; cat "$work/service.log"; exit 1; }
port=${line##*:}

echo "kelt-companion on port $port, $CLIENTS clients for $SECONDS_TO_RUN s (70% chat reads, 10% list, 20% writes)"
status=0
"$LOAD" --port "$port" --data-dir "$work/data" --clients "$CLIENTS" --seconds "$SECONDS_TO_RUN" | tee "$work/result.txt" || status=$?
p99=$(awk '$1 == "GET" && $2 == "/api/chats/{id}" {print $6}' "$work/result.txt")
if [ -n "$p99" ]; then
  echo "chat reads p99: $p99 ms (target < 50 ms, ratio to target $(awk -v p="$p99" 'BEGIN {printf "%.2f", p / 50}'))"
fi
[ "$status" -eq 0 ] || echo "errors during the run (exit $status)"
exit "$status"
