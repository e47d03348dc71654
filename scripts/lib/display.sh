# Sourced by the scripts that need a display: starts a private Xvfb with a window manager.
# Usage: start_display WORKDIR   (exports DISPLAY; appends the started pids to DISPLAY_PIDS)

DISPLAY_PIDS=()

start_display() {
  local work=$1 display="" n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "no free X display number" >&2; return 1; }
  # -noreset: without it the server resets when its last client leaves, losing the pointer
  # position and the selections.
  Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
  DISPLAY_PIDS+=($!)
  export DISPLAY="$display"
  for _ in $(seq 1 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
  done
  if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  DISPLAY_PIDS+=($!)
  # Windows mapped before the window manager runs are managed differently: wait for it.
  for _ in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.05
  done
  # A compositing manager, as on users' desktops: translucent windows, and windows that
  # stay on the screen a moment after they are hidden.
  xcompmgr -n >"$work/xcompmgr.log" 2>&1 &
  DISPLAY_PIDS+=($!)
}

stop_display() {
  local pid
  for pid in "${DISPLAY_PIDS[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
}
