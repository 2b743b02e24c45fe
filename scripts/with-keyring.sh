#!/usr/bin/env bash
# Runs a program against a real, private Secret Service: a new D-Bus session, a throw-away HOME
# and XDG folders, and gnome-keyring unlocked with a random password (which creates the "login"
# collection, the default one). The user's own keyring is never touched.
#   scripts/with-keyring.sh <program> [args...]
#   scripts/with-keyring.sh --restart     from inside such a run: restart the keyring daemon
set -euo pipefail

# Process id of the Secret Service's owner on this session bus, empty when there is none. Asking
# the bus (not the service) never starts a daemon through D-Bus activation.
secrets_owner() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
    awk '{print $2}'
}

wait_for() {  # wait_for <description> <test command...>
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  echo "with-keyring: $what" >&2
  return 1
}

gone() { ! kill -0 "$1" 2>/dev/null; }

start_daemon() {
  printf '%s' "$KELT_TEST_KEYRING_PASSWORD" |
    gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # --start asks the running daemon, over its control socket, to bring its components up on
  # the bus now rather than at some later point.
  gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
  wait_for "gnome-keyring-daemon did not come up" test -n "$(secrets_owner)"
}

restart_daemon() {
  local pid
  pid=$(secrets_owner)
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    # On a loaded machine the daemon may take longer than the wait to shut down cleanly; a
    # second daemon started beside it would find the keyring locked.
    if ! wait_for "gnome-keyring-daemon $pid did not stop on SIGTERM; killing it" gone "$pid"; then
      kill -KILL "$pid" 2>/dev/null || true
      wait_for "gnome-keyring-daemon $pid did not die" gone "$pid"
    fi
    wait_for "gnome-keyring-daemon $pid did not leave the bus" test -z "$(secrets_owner)"
  fi
  start_daemon
}

case "${1:-}" in
  "")
    echo "usage: $0 <program> [args...] | --restart" >&2
    exit 2
    ;;
  --restart)
    : "${KELT_KEYRING_SCRATCH:?--restart works only inside a with-keyring run}"
    restart_daemon
    exit 0
    ;;
  --inside)
    shift
    scratch=$KELT_KEYRING_SCRATCH
    export HOME=$scratch/home
    export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export XDG_RUNTIME_DIR=$scratch/run
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
    unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY
    KELT_TEST_KEYRING_PASSWORD=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export KELT_TEST_KEYRING_PASSWORD
    start_daemon
    exec "$@"
    ;;
esac

KELT_KEYRING_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/kelt-keyring.XXXXXX")
export KELT_KEYRING_SCRATCH
trap 'rm -rf "$KELT_KEYRING_SCRATCH"' EXIT
status=0
dbus-run-session -- "$0" --inside "$@" || status=$?
exit "$status"
