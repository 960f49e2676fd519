# Sourced by the screenshot scripts: start_xvfb WORKDIR starts a virtual X display, sets
# DISPLAY and xvfb_pid; the caller kills xvfb_pid when it is done.
start_xvfb() {
  local work="$1"
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 800x680x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 3>&-
  [ -s "$work/display" ] || { echo "Xvfb did not start." >&2; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}
