#!/usr/bin/env bash
# Load on the companion service: 200 concurrent clients reading and writing chats for 20 s
# against one service on loopback, with a fresh database. Targets: no errors, p99 of chat
# reads under 50 ms. Then forgot-password's time for a known and an unknown address (the
# ratio should stay near 1), and the chat write rate with every commit synced (the default)
# beside a second service started with --sync=normal.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
CLIENTS=${COMPANION_BENCH_CLIENTS:-200}
SECONDS_TO_RUN=${COMPANION_BENCH_SECONDS:-20}
WRITE_SECONDS=${COMPANION_BENCH_WRITE_SECONDS:-5}
SERVICE="$BUILD/companion/kelt-companion"
LOAD="$BUILD/companion/companion-load"
if [ ! -x "$SERVICE" ] || [ ! -x "$LOAD" ]; then
  echo "kelt-companion or companion-load is not built in $BUILD; skipping"
  exit 0
fi

work=$(mktemp -d)
service_pids=()
cleanup() {
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# start_service NAME [flags...]: starts one service on a free port; sets $port.
start_service() {
  local name=$1
  shift
  mkfifo "$work/$name.ready"
  # Many sign-ups and password resets from loopback, which counts as one client.
  "$SERVICE" --port 0 --data-dir "$work/$name" --code-mails-per-client 1000000 --code-mails-per-address 1000000 "$@" >"$work/$name.ready" 2>"$work/$name.log" &
  service_pids+=($!)
  read -r -t 20 line <"$work/$name.ready" || { echo "the service did not start"; cat "$work/$name.log"; exit 1; }
  port=${line##*:}
}

start_service full
full_port=$port
start_service normal --sync=normal
normal_port=$port

echo "kelt-companion on port $full_port, $CLIENTS clients for $SECONDS_TO_RUN s (70% chat reads, 10% list, 20% writes)"
status=0
"$LOAD" --port "$full_port" --data-dir "$work/full" --clients "$CLIENTS" --seconds "$SECONDS_TO_RUN" \
  --normal-port "$normal_port" --normal-data-dir "$work/normal" --write-seconds "$WRITE_SECONDS" |
  tee "$work/result.txt" || status=$?
p99=$(awk '$1 == "GET" && $2 == "/api/chats/{id}" {print $6}' "$work/result.txt")
if [ -n "$p99" ]; then
  echo "chat reads p99: $p99 ms (target < 50 ms, ratio to target $(awk -v p="$p99" 'BEGIN {printf "%.2f", p / 50}'))"
fi
[ "$status" -eq 0 ] || echo "errors during the run (exit $status)"
exit "$status"
