#!/usr/bin/env bash
# Starts the real editor under a virtual X server with software OpenGL and
# checks from outside: a 1280x720 window titled "Untitled — Tolvane", the canvas clear
# colour on screen, and that a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
"$BIN" >"$WORK/app.log" 2>&1 &
APID=$!

WID="$(editor_window_id)" || true
if [ -z "$WID" ]; then
  echo "no window titled Tolvane appeared"
  cat "$WORK/app.log"
  exit 1
fi

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

# The first frame names the design: a fresh start has none.
for _ in $(tries 100); do
  NAME="$(xdotool getwindowname "$WID")"
  [ "$NAME" = "Untitled — Tolvane" ] && break
  sleep 0.1
done
[ "$NAME" = "Untitled — Tolvane" ] || fail "window title is '$NAME'"
GEOM="$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: //p')"
[ "$GEOM" = "1280x720" ] || fail "window size is '$GEOM'"

# The canvas colour, seen from outside the program: wait until a frame is
# on screen, then look near the window's top-left corner (the centre holds
# the axes, and grid lines pass every 5 mm).
eval "$(xdotool getwindowgeometry --shell "$WID")"
CX=$((X + 40))
CY=$((Y + 80))  # below the 20-point menu bar, on the toolbar
ok=""
for _ in $(tries 50); do
  import -window root "$WORK/shot.png"
  PIX="$(convert "$WORK/shot.png" -crop "1x1+$CX+$CY" -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:)"
  read -r R G B <<<"$PIX"
  if [ $((R > 241 && R < 247 && G > 237 && G < 243 && B > 227 && B < 233)) = 1 ]; then
    ok=1
    break
  fi
  sleep 0.2
done
[ -n "$ok" ] || fail "canvas pixel is ($PIX), expected about (244, 240, 230)"

# Ask the window to close, as a window manager would.
request_close "$WID"
expect_exit_zero
grep -q '^\[icon\] set 64x64 icon ok$' "$WORK/app.log" || fail "icon line missing"
echo "ok: window 1280x720 titled Tolvane, canvas ($R, $G, $B), closed with status 0"
