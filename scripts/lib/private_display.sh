# Sourced by the window suite and the host benchmark: starts an Xvfb display of our own on the
# first free number in FIRST..LAST, waits for its socket, exports DISPLAY and stops it on exit.
#   start_private_display FIRST LAST LOGFILE
start_private_display() {
  local first=$1 last=$2 log=$3 n
  DISPLAY_NUM=""
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUM=$n; break; }
  done
  [ -n "$DISPLAY_NUM" ] || { echo "no free X display number in $first..$last" >&2; return 1; }
  Xvfb ":$DISPLAY_NUM" -screen 0 1600x1000x24 -nolisten tcp >"$log" 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] && break; sleep 0.05; done
  export DISPLAY=":$DISPLAY_NUM" GDK_BACKEND=x11
  unset WAYLAND_DISPLAY
}
