# Sourced by the scripted tests: start_virtual_display <work dir> <WxHxD>
# starts Xvfb on a free display (Xvfb picks it and writes its number),
# exports DISPLAY and sets XPID; the caller kills XPID when done.
start_virtual_display() {
  local work="$1" screen="$2"
  command -v Xvfb >/dev/null || { echo "missing Xvfb"; return 1; }
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  XPID=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  # Window titles are UTF-8 ("Untitled — Tolvane"): xdotool reads them
  # through the locale.
  export LC_ALL=C.UTF-8
}

# run_display_tests <WxHxD> <layer>/<module>...: runs the GoogleTest cases
# of each test folder (`$BUILD/tests/test_<layer> --module=<layer>/<module>`)
# that draw with software OpenGL on a fresh virtual display, with a private
# per-user folder; fails when one fails or when one skipped (a skip means the
# display was not usable). The caller sets BUILD to the build tree.
run_display_tests() {
  local screen="$1"; shift
  local m
  for m in "$@"; do
    [ -x "$BUILD/tests/test_${m%%/*}" ] || { echo "missing $BUILD/tests/test_${m%%/*}"; return 1; }
  done
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; return 1; }
  done
  WORK="$(mktemp -d)"
  XPID=""
  trap '[ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT
  start_virtual_display "$WORK" "$screen"
  export LIBGL_ALWAYS_SOFTWARE=1
  export APPDATA="$WORK/appdata"
  # The display libraries (dbus) keep allocations until exit.
  export ASAN_OPTIONS="detect_leaks=0"
  for m in "$@"; do "$BUILD/tests/test_${m%%/*}" "--module=$m" | tee -a "$WORK/out.log"; done
  if grep -q '^\[  SKIPPED \]' "$WORK/out.log"; then
    echo "FAIL: tests skipped under the virtual display"
    return 1
  fi
}

# request_close <window id>: asks the window to close with a WM_DELETE_WINDOW
# client message, as a window manager would (Xvfb runs none).
request_close() {
  /usr/bin/python3 - "$1" <<'PYEOF'
import sys
from Xlib import display, X, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
ev = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
w.send_event(ev, event_mask=X.NoEventMask)
d.flush()
PYEOF
}

# expect_exit_zero: waits up to a minute for the editor ($APID) to end after
# a close request and checks its exit status; reports through the caller's
# fail function.
expect_exit_zero() {
  local i
  for i in $(seq 600); do
    kill -0 "$APID" 2>/dev/null || break
    # On a heavily loaded machine the first request has been seen to go
    # unanswered; a window manager would let the user ask again.
    if [ "$i" = 300 ] && [ -n "${WID:-}" ]; then
      echo "note: no exit 30 s after the close request; asking again"
      request_close "$WID" || true
    fi
    sleep 0.1
  done
  if kill -0 "$APID" 2>/dev/null; then
    fail "the process did not end after the close request"
  fi
  local status
  set +e
  wait "$APID"
  status=$?
  set -e
  APID=""
  [ "$status" = 0 ] || fail "exit status $status"
}

# prepare_editor_run: for scripts that drive the real editor. Checks the
# tools, makes $WORK, starts a 1600x1000 virtual display and sets the
# editor's environment (software OpenGL, a private per-user folder). On exit
# the editor ($APID), the display and $WORK are removed.
prepare_editor_run() {
  local tool
  for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
  done
  PY=/usr/bin/python3
  "$PY" -c 'import Xlib' || { echo "missing python3-xlib"; exit 1; }
  WORK="$(mktemp -d)"
  XPID=""
  APID=""
  trap '[ -n "$APID" ] && kill "$APID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT
  start_virtual_display "$WORK" 1600x1000x24
  export LIBGL_ALWAYS_SOFTWARE=1
  export APPDATA="$WORK/appdata"
  export ASAN_OPTIONS="detect_leaks=0"
}

# start_editor_saving_to <file> <binary>: puts a zenity stand-in on PATH that
# answers every file dialog with <file>, starts the editor ($APID), waits for
# its window ($WID) and reads the window's geometry ($X, $Y, $WIDTH, $HEIGHT).
start_editor_saving_to() {
  local target="$1" bin="$2"
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
case "\$*" in
  *--file-selection*) printf '%s\n' "$target" ;;
esac
exit 0
ZEOF
  chmod +x "$WORK/bin/zenity"
  export PATH="$WORK/bin:$PATH"
  "$bin" >"$WORK/app.log" 2>&1 &
  APID=$!
  WID="$(editor_window_id)" || true
  [ -n "$WID" ] || { echo "no window titled Tolvane appeared"; cat "$WORK/app.log"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$WID")"
}

# Screenshot of the whole display into $WORK/shot.png.
shot() { import -window root "$WORK/shot.png"; }
# Mean luminance of the 5x5 pixels around window point ($1, $2).
lum() {
  convert "$WORK/shot.png" -crop "5x5+$((X + $1 - 2))+$((Y + $2 - 2))" -colorspace gray -format '%[fx:int(255*mean+.5)]' info:
}
# The darkest pixel of the 7x7 pixels around window point ($1, $2).
darkest() {
  convert "$WORK/shot.png" -crop "7x7+$((X + $1 - 3))+$((Y + $2 - 3))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:
}
# A left click at window point ($1, $2), pressed and released as a hand does.
click_at() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.4
}

# wait_for_canvas: waits up to 30 s for the first frames (the window stays
# black until the canvas is drawn, slow on a loaded machine); reports through
# the caller's fail function.
wait_for_canvas() {
  for _ in $(seq 60); do
    shot
    [ "$(lum $((WIDTH / 2 + 37)) $((HEIGHT / 2 + 23)))" -ge 120 ] && return 0
    sleep 0.5
  done
  fail "the canvas is still dark"
}

# arm_tool <y>: clicks the toolbar button centred at window point (26, y),
# one of the "Add" group's creation buttons, until it shows armed (dark); a
# click the GUI missed on a loaded machine is repeated after two seconds
# without the armed look.
arm_tool() {
  local y="$1" _ __
  for _ in 1 2 3 4 5; do
    click_at 26 "$y"
    # Off the buttons, so no tooltip covers what follows.
    xdotool mousemove --window "$WID" 26 440
    for __ in 1 2 3 4 5; do
      sleep 0.4
      shot
      [ "$(lum 10 $((y - 16)))" -lt 100 ] && return 0
    done
  done
  fail "the toolbar button at y $y did not arm"
}
# arm_pen: "Create Bezier", the top button of the "Add" group.
arm_pen() { arm_tool 492; }

# save_until_written <file>: Ctrl+S, held across frames as a hand does, until
# <file> exists and is not empty; tried again while the keys may have come
# before the focus. Reports through the caller's fail function.
save_until_written() {
  local target="$1" _ __
  for _ in 1 2 3 4 5; do
    xdotool windowfocus "$WID" 2>/dev/null || true
    sleep 0.5
    xdotool keydown ctrl
    sleep 0.3
    xdotool key s
    sleep 0.3
    xdotool keyup ctrl
    for __ in $(seq 30); do
      [ -s "$target" ] && return 0
      sleep 0.1
    done
  done
  fail "Ctrl+S wrote no file"
}

# editor_window_id: the id of the editor's ($APID) mapped window, waiting up
# to 60 s. xdotool gives up on an X error when a window it is looking at
# goes away (the toolkit's short-lived helper windows at start-up), so the
# search is repeated rather than run once with --sync.
editor_window_id() {
  local _ id
  for _ in $(seq 120); do
    id="$(xdotool search --onlyvisible --pid "$APID" 2>/dev/null | head -n1)" || true
    if [ -n "$id" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1; then
      echo "$id"
      return 0
    fi
    sleep 0.5
  done
  return 1
}
