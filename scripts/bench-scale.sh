#!/usr/bin/env bash
# The companion's 200-client load (companion-load: 70% chat reads, 10% lists, 20% writes) in
# three set-ups side by side: one instance on SQLite, one on PostgreSQL, and two instances on
# one PostgreSQL database with the clients round-robin between them.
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
chmod 755 "$work"
service_pids=()
cleanup() {
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  bash scripts/postgres-test-server.sh stop "$work/postgres" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_service NAME DATA_DIR [flags...]: starts one instance on a free port; sets $port.
start_service() {
  local name=$1 data=$2
  shift 2
  mkfifo "$work/$name.ready"
  "$SERVICE" --port 0 --data-dir "$data" --threads 16 "$@" >"$work/$name.ready" 2>"$work/$name.log" &
  service_pids+=($!)
  read -r -t 30 line <"$work/$name.ready" || { echo "$name did not start"; cat "$work/$name.log"; exit 1; }
  port=${line##*:}
}

stop_services() {
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  service_pids=()
}

# run_load LABEL DATA_DIR PORT [MORE_PORTS]: one mixed run; appends "LABEL req/s p99 errors" to the table.
run_load() {
  local label=$1 data=$2 first=$3 more=${4:-}
  local extra=()
  [ -n "$more" ] && extra=(--more-ports "$more")
  echo "--- $label: $CLIENTS clients for $SECONDS_TO_RUN s"
  local status=0
  "$LOAD" --port "$first" --data-dir "$data" --clients "$CLIENTS" --seconds "$SECONDS_TO_RUN" --mixed-only 1 "${extra[@]}" |
    tee "$work/$label.txt" || status=$?
  awk -v label="$label" -v status="$status" '$1 == "all" {printf "%-34s %10s %10s %10s\n", label, $3, $5, $7 + 0}' \
    "$work/$label.txt" >>"$work/table.txt"
  [ "$status" -eq 0 ] || echo "$label: errors during the run (exit $status)"
}

database_named() {  # the test server's address with another database name
  local url=$1 name=$2
  echo "${url/\/postgres\?//$name?}"
}

start_service sqlite "$work/sqlite"
run_load "SQLite, 1 instance" "$work/sqlite" "$port"
stop_services

if [ ! -f scripts/postgres-test-server.sh ] || ! "$SERVICE" --help | grep -q -- "--database"; then
  cat "$work/table.txt"
  echo "bench-scale: the PostgreSQL rows need the PostgreSQL engine (--database) and scripts/postgres-test-server.sh"
  exit 1
fi
url=$(bash scripts/postgres-test-server.sh start "$work/postgres")
psql_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)/psql
for name in one two; do "$psql_bin" -q "$url" -c "CREATE DATABASE bench_$name" >/dev/null; done

start_service pg-one "$work/pg-one" --database "$(database_named "$url" bench_one)"
run_load "PostgreSQL, 1 instance" "$work/pg-one" "$port"
stop_services

start_service pg-two-a "$work/pg-two" --database "$(database_named "$url" bench_two)"
first=$port
start_service pg-two-b "$work/pg-two" --database "$(database_named "$url" bench_two)"
run_load "PostgreSQL, 2 instances" "$work/pg-two" "$first" "$port"
stop_services

echo
printf '%-34s %10s %10s %10s\n' "set-up ($CLIENTS clients, ${SECONDS_TO_RUN} s)" "req/s" "p99 ms" "errors"
cat "$work/table.txt"
