#!/usr/bin/env bash
# The preferences dialog in the real editor under a virtual X server: Ctrl+,
# opens it over a dimmed canvas, a click on "Vsync" turns the setting on,
# and after a close request (status 0) the preferences file holds it.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
PREFS="$APPDATA/tolvane/preferences.json"
"$BIN" >"$WORK/app.log" 2>&1 &
APID=$!

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no window titled Tolvane appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"

# pixel X Y -> "R G B" of the screen
pixel() {
  import -window root "$WORK/shot.png"
  convert "$WORK/shot.png" -crop "1x1+$1+$2" -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:
}
# wait_pixel X Y RMIN RMAX GMIN GMAX BMIN BMAX: polls until the pixel lies in the box.
wait_pixel() {
  for _ in $(tries 30); do
    read -r R G B <<<"$(pixel "$1" "$2")"
    if [ $((R >= $3 && R <= $4 && G >= $5 && G <= $6 && B >= $7 && B <= $8)) = 1 ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The canvas is on screen.
wait_pixel $((X + 40)) $((Y + 80)) 240 248 236 244 226 234 || fail "canvas pixel is ($R, $G, $B)"
[ ! -e "$PREFS" ] || fail "a preferences file was written before any change"

# Ctrl+, opens the dialog: the backdrop dims the canvas. Control is held
# across frames, as a hand does. A busy machine may deliver the keys before
# the window has the focus, so the shortcut is tried again (a request while
# the dialog is open changes nothing).
xdotool mousemove $((X + 200)) $((Y + 200))
opened=""
for _ in 1 2 3 4 5; do
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.5
  xdotool keydown ctrl
  sleep 0.3
  xdotool key comma
  sleep 0.3
  xdotool keyup ctrl
  if wait_pixel $((X + 40)) $((Y + 80)) 130 165 128 162 120 156; then
    opened=1
    break
  fi
done
[ -n "$opened" ] || fail "backdrop pixel is ($R, $G, $B)"
# ... and the dialog sits undimmed in the middle (its panel colour in the
# margin below the Close button).
wait_pixel $((X + 416)) $((Y + 562)) 247 255 242 250 234 242 || fail "dialog pixel is ($R, $G, $B)"

# A click on the Vsync check box turns it on; the file follows.
xdotool mousemove $((X + 445)) $((Y + 432))
sleep 0.3
xdotool click 1
for _ in $(tries 50); do
  grep -q '"vsync": true' "$PREFS" 2>/dev/null && break
  sleep 0.1
done
grep -q '"vsync": true' "$PREFS" 2>/dev/null || fail "vsync not in the preferences file after the click"

# Ask the window to close, as a window manager would.
request_close "$WID"
expect_exit_zero
grep -q '"vsync": true' "$PREFS" || fail "vsync lost on quit"
grep -q '"prefs_version": 1' "$PREFS" || fail "incomplete preferences file"
echo "ok: Ctrl+, opened the preferences over a dimmed canvas, Vsync reached the file, closed with status 0"
