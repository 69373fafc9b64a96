# The parts scripts/xsession and scripts/xsession-dual share, sourced by both:
# starting a display server and the desktop (the openbox window manager, the
# picom compositor, a trayer panel), waiting until the desktop is ready, and
# stopping everything again by its process id.

xsession_pids=()
xsession_server=

# Stops what was started, the last first, and waits for it. The server is no
# child of this shell: wait until it is gone, for a while.
xsession_cleanup() {
  local i pid
  for ((i = ${#xsession_pids[@]} - 1; i >= 0; i--)); do
    kill "${xsession_pids[$i]}" 2>/dev/null || true
  done
  for pid in "${xsession_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  for _ in $(seq 100); do
    [ -n "$xsession_server" ] && kill -0 "$xsession_server" 2>/dev/null || break
    sleep 0.05
  done
}

# xsession_start_server ERROR_FILE SERVER ARGS...: starts a display server
# given -displayfd 1 among its arguments, which picks a display number nobody
# uses and writes it to a pipe, its errors going to ERROR_FILE. Sets DISPLAY;
# fails when the server gives no number.
xsession_start_server() {
  local error=$1 fd number
  shift
  exec {fd}< <("$@" 2>"$error" & echo "pid $!")
  read -r _ xsession_server <&$fd
  xsession_pids+=("$xsession_server")
  read -r number <&$fd || return 1
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
}

# xsession_start_desktop COMPOSITOR TRAY [TRAYER_ARGS...]: starts the window
# manager, the compositor when COMPOSITOR is 1 and the panel, a tray host
# whose strut shrinks the work area, when TRAY is 1, given TRAYER_ARGS too.
xsession_start_desktop() {
  local compositor=$1 tray=$2
  shift 2
  openbox --sm-disable >/dev/null 2>&1 &
  xsession_pids+=($!)
  if [ "$compositor" = 1 ]; then
    picom --backend xrender --config /dev/null >/dev/null 2>&1 &
    xsession_pids+=($!)
  fi
  if [ "$tray" = 1 ]; then
    trayer --edge bottom --align right --widthtype pixel --width 200 --heighttype pixel --height 32 \
      --SetDockType true --SetPartialStrut true --transparent false "$@" >/dev/null 2>&1 &
    xsession_pids+=($!)
  fi
}

# xsession_wait_ready COMPOSITOR TRAY HEIGHT: waits, for a while, until the
# window manager, the compositor and the panel show (as started) and the
# work area is known; with the panel, until its strut has brought the work
# area's height below HEIGHT.
xsession_wait_ready() {
  local compositor=$1 tray=$2 height=$3 tree ok area
  for _ in $(seq 200); do
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    ok=1
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || ok=0
    [ "$compositor" = 0 ] || grep -q '"picom"' <<<"$tree" || ok=0
    [ "$tray" = 0 ] || grep -q '"panel": ("panel" "trayer")' <<<"$tree" || ok=0
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *[0-9]*, *[0-9]*, *[0-9]*, *\([0-9]*\).*/\1/p')
    [ -n "$area" ] || ok=0
    [ "$tray" = 0 ] || [ "${area:-0}" -lt "$height" ] || ok=0
    [ "$ok" = 1 ] && break
    sleep 0.05
  done
}

# xsession_run COMMAND...: runs COMMAND and exits with its status.
xsession_run() {
  local status=0
  "$@" || status=$?
  exit "$status"
}
