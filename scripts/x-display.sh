# Sourced by scripts that show the real window: starts a virtual X server (Xvfb) with the
# openbox window manager, so windows get frames and title bars as on a desktop.
# start_x_display WORK_DIR WIDTHxHEIGHT: exports DISPLAY, adds the servers' ids to x_pids.
# stop_x_display: ends them.

x_pids=()

start_x_display() {
  local work=$1 size=$2 display
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  x_pids+=($!)
  # Xvfb writes the number of the display it took, once it is ready.
  if ! read -r -t 20 display <"$work/display"; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$display"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  x_pids+=($!)
  for ((i = 0; i < 200; i++)); do
    xdotool get_desktop >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "openbox did not start: $(cat "$work/openbox.log")" >&2
  return 1
}

stop_x_display() {
  local pid
  for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  x_pids=()
}
