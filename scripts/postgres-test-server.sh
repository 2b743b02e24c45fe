#!/usr/bin/env bash
# A throw-away PostgreSQL server for the companion's tests, from Debian's packages.
#   postgres-test-server.sh start STATE_DIR   starts one; prints its connection string, also kept in STATE_DIR/url
#   postgres-test-server.sh stop STATE_DIR    stops it and removes its data
# The data folder is a fresh temporary folder; the server listens only on a Unix socket inside
# it (no TCP port other local users could reach) and trusts whoever can open that socket.
# PostgreSQL refuses to run as root, so under root it runs as `nobody`.
set -euo pipefail
ACTION=${1:?start or stop}
STATE=${2:?state folder}
BIN=${KELT_POSTGRES_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$BIN/initdb" ] && [ -x "$BIN/pg_ctl" ] || { echo "postgres-test-server: no PostgreSQL server found (scripts/deps.sh installs it)" >&2; exit 1; }

as_server() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$STATE/root" ] || return 0
  local root
  root=$(cat "$STATE/root")
  if [ -d "$root/data" ]; then as_server "$BIN/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null 2>&1 || true; fi
  case "$root" in /tmp/kelt-postgres.*) rm -rf "$root" ;; esac
  rm -f "$STATE/root" "$STATE/url"
}

case "$ACTION" in
  start)
    mkdir -p "$STATE"
    stop  # a server left by an interrupted run
    root=$(mktemp -d /tmp/kelt-postgres.XXXXXX)
    echo "$root" >"$STATE/root"
    mkdir "$root/socket"
    [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$root"
    chmod 755 "$root"
    as_server "$BIN/initdb" -D "$root/data" -U kelt --auth=trust --encoding=UTF8 --locale=C.UTF-8 >"$root/initdb.log" 2>&1 ||
      { cat "$root/initdb.log" >&2; exit 1; }
    # Durability is not what these tests measure: no fsync keeps them fast.
    as_server "$BIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$root/socket' -c port=5432 -c max_connections=400 \
          -c shared_buffers=32MB -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null ||
      { cat "$root/server.log" >&2; exit 1; }
    url="postgresql://kelt@/postgres?host=$root/socket&port=5432"
    echo "$url" >"$STATE/url"
    echo "$url"
    ;;
  stop) stop ;;
  *) echo "postgres-test-server: start or stop, not $ACTION" >&2; exit 2 ;;
esac
