#!/usr/bin/env bash
# Places a star with the shape tool in the real editor under a virtual X
# server: "Add Shape" at the bottom of the toolbar opens the shape-kind
# flyout, "Star" arms the placement, a 200 x 100 pixel drag on the canvas
# places it. The toolbar's buttons must show drawn icons (dark strokes on
# the light button, where a fallback label would be white text). Ctrl+S (a
# zenity stand-in answers the save dialog) writes a design whose only
# object is a 5-point Star with its outer radius twice the inner one and a
# closed outline of ten segments; a close request then ends the process with
# status 0. $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/star.tlvds"
start_editor_saving_to "$TARGET" "$BIN"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

# Number of pixels darker than 100 in the w x h box at window point (x, y).
dark_pixels() {
  convert "$WORK/shot.png" -crop "$3x$4+$((X + $1))+$((Y + $2))" -colorspace gray -threshold 39% -negate \
    -format '%[fx:int(w*h*mean+.5)]' info:
}
click_at() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.6
  xdotool mouseup 1
  sleep 0.4
}

wait_for_canvas
# The pointer button (top of the column, under the 20-point menu bar) and
# "Add Shape" (bottom) show their pictures: dark strokes inside the
# 32-point icon square.
ok=""
for _ in $(tries 30); do
  shot
  P="$(dark_pixels 10 30 32 32)"
  S="$(dark_pixels 10 664 32 32)"
  if [ "$P" -gt 20 ] && [ "$S" -gt 20 ]; then ok=1; break; fi
  sleep 0.3
done
[ -n "$ok" ] || fail "toolbar icons not drawn: $P and $S dark pixels"

# "Add Shape" opens the kind flyout beside the shape picker (the third
# button from the top: "Star" is its third row, at y 227); it stays open while
# the pointer travels to it. A loaded machine may take a press and its
# release in one frame, which the GUI does not see: click again then.
STAR_ICON=0
for _ in 1 2 3 4 5; do
  click_at 26 680
  xdotool mousemove --window "$WID" 300 600
  sleep 0.3
  xdotool mousemove --window "$WID" 120 227
  for _ in $(tries 15); do
    sleep 0.3
    shot
    STAR_ICON="$(dark_pixels 64 215 24 24)"
    [ "$STAR_ICON" -gt 10 ] && break
  done
  [ "$STAR_ICON" -gt 10 ] && break
done
[ "$STAR_ICON" -gt 10 ] || { cp "$WORK/shot.png" /tmp/shape_window_fail.png 2>/dev/null || true; fail "the shape flyout shows no star icon ($STAR_ICON dark pixels)"; }
# Choosing "Star" closes the flyout. Once it has closed, the same spot is
# canvas, where a click with the star tool places a star: so a click is
# repeated only when the flyout stayed open for a long while (a press the
# GUI missed), never merely because a slow frame has not shown it closing.
FLYOUT_OPEN=1
for _ in 1 2 3; do
  click_at 120 227
  for _ in $(tries 40); do
    sleep 0.3
    shot
    if [ "$(dark_pixels 64 215 24 24)" -le 10 ]; then FLYOUT_OPEN=0; break; fi
  done
  [ "$FLYOUT_OPEN" = 0 ] && break
done
[ "$FLYOUT_OPEN" = 0 ] || fail "choosing Star did not close the shape flyout"

# A 200 x 100 pixel drag on the canvas.
SX=600; SY=300
xdotool mousemove --window "$WID" "$SX" "$SY"
sleep 0.3
xdotool mousedown 1
sleep 0.3
for i in $(seq 1 10); do
  xdotool mousemove --window "$WID" $((SX + 20 * i)) $((SY + 10 * i))
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
sleep 1

save_until_written "$TARGET"
"$PY" - "$TARGET" <<'PYEOF' || fail "the saved star is not as placed"
import json, math, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
o = objs[0]
shape = o.get("shape")
assert shape, "no parametric shape saved"
kind = shape["kind"]
star = kind.get("Star") if isinstance(kind, dict) else None
assert star is not None, f"kind {kind}"
assert star["points"] == 5, f"points {star['points']}"
inner, outer = star["inner_r"], star["outer_r"]
assert inner > 0 and abs(outer - 2 * inner) <= 1e-4 * outer, f"radii {inner} {outer}"
assert o.get("closed") is True and len(o["segments"]) == 10, "outline not rebuilt"
print("saved star: inner %.3f outer %.3f" % (inner, outer))
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: star placed with the shape tool and saved; icons $P $S, flyout star $STAR_ICON"
