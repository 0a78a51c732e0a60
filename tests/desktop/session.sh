#!/usr/bin/env bash
# Starts a desktop session for the desktop tests: an X server (Xvfb), a window
# manager (openbox) and a tray host (trayer). Prints the DISPLAY to use on
# standard output and leaves the three running; stop them with
#   kill $(cat "$TW_SESSION_DIR"/pids)
# Usage: eval "$(tests/desktop/session.sh)"
set -euo pipefail
dir=$(mktemp -d /tmp/tw-session.XXXXXX)
num=90
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
# -noreset: the server must not restart when its first client (xdpyinfo
# below) leaves, or the window manager may connect in the middle of it.
Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
echo $! >>"$dir/pids"
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$num" ] && break
  sleep 0.05
done
export DISPLAY=":$num"
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
# Start the window manager and wait for it to claim the screen; start it
# again if it gave up.
wm_ready=""
for _attempt in 1 2 3; do
  openbox >>"$dir/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { wm_ready=1; break; }
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$wm_ready" ] && break
  kill "$wm" 2>/dev/null || true
done
[ -n "$wm_ready" ] || { echo "openbox did not start" >&2; exit 1; }
echo "$wm" >>"$dir/pids"
trayer --edge top --align right --widthtype request --height 24 >"$dir/trayer.log" 2>&1 &
echo $! >>"$dir/pids"
sleep 0.5
echo "export DISPLAY=:$num TW_SESSION_DIR=$dir"
