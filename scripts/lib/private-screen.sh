# Sourced by the scripts that run the program in a desktop of its own, so that nothing of the
# user's (display, settings, keyring, documents) is touched: a temporary folder $work and the
# array pids, whose processes are ended (and $work removed) when the script exits;
# start_private_screen WIDTHxHEIGHT, a private Xvfb screen on the first free display with a
# window manager (openbox), exported as DISPLAY; and use_private_home, the program's own folders
# under $work, its Italian locale and the X11 platform, exported for what runs after it.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_private_screen() {
  # A display number nobody uses: the first without a lock file.
  local display=99
  while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
  export DISPLAY=":$display"
  Xvfb "$DISPLAY" -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

use_private_home() {
  mkdir -p "$work/home" "$work/run"
  chmod 700 "$work/run"
  export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
  export XDG_RUNTIME_DIR=$work/run DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb
  export LC_ALL=it_IT.UTF-8
}
