#!/usr/bin/env bash
# The stitch-style editor in the real editor under a virtual X server: a
# triangle drawn and closed with the pen is selected, the "Stitch style"
# section of the side panel shows its Running style, a click on the Fill
# tile turns it into a fill and the thread covers the triangle's centre. Ctrl+S (a zenity
# stand-in on PATH answers the save dialog) writes a design whose object is
# a Fill, Parallel at 0.3 mm and 45°; a close request then ends the process
# with status 0. $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/filled.tlvds"
start_editor_saving_to "$TARGET" "$BIN"

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/stitch_style_window_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

# The darkest pixel of the 9x9 pixels around window point ($1, $2).
darkest() {
  convert "$WORK/shot.png" -crop "9x9+$((X + $1 - 4))+$((Y + $2 - 4))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:
}

# The triangle: three corners and its centre (the centroid).
AX=560; AY=280
CXC=$((AX + 75)); CYC=$((AY + 43))
wait_for_canvas
sleep 0.5
shot
BEFORE="$(lum "$CXC" "$CYC")"

# "Create Bezier" (the top button of the toolbar's "Add" group), then the
# three corners and a click on the first one to close the path.
pen_triangle "$AX" "$AY"
xdotool mousemove --window "$WID" 760 650
sleep 1

# The closed path is the selection. The side panel (384 points at the right
# edge) lists it in one row; below, the column of section cells offers
# Object, Stitch style, Ties & trims and Modify, 33 points apart: the second
# cell opens the "Stitch style" section, whose kind tiles come in rows of
# four; the Fill tile is the first of the second row.
PANEL=$((WIDTH - 384))
STYLE_CELL_X=$((PANEL + 22)); STYLE_CELL_Y=199
FILL_X=$((PANEL + 83)); FILL_Y=277
# The running stitch shows on every edge of the closed triangle.
ok=""
for _ in $(tries 30); do
  shot
  A="$(darkest $((AX + 75)) "$AY")"
  B="$(darkest $((AX + 112)) $((AY + 65)))"
  C="$(darkest $((AX + 37)) $((AY + 65)))"
  if [ "$A" -lt 120 ] && [ "$B" -lt 120 ] && [ "$C" -lt 120 ]; then
    ok=1
    break
  fi
  sleep 0.3
done
[ -n "$ok" ] || fail "the drawn triangle is not stitched (edges $A $B $C)"
# Before the section is open the tile's place is bare panel; after, the
# tile's frame and its "Fill" label are drawn there.
BARE="$(darkest "$FILL_X" $((FILL_Y + 22)))"
ok=""
for _ in 1 2 3 4 5; do
  click_at "$STYLE_CELL_X" "$STYLE_CELL_Y"
  xdotool mousemove --window "$WID" 760 650
  sleep 0.5
  shot
  LABEL="$(darkest "$FILL_X" $((FILL_Y + 22)))"
  [ "$LABEL" -lt 120 ] && { ok=1; break; }
done
[ -n "$ok" ] || fail "no Stitch style section in the side panel (tile label $LABEL, before $BARE)"
IN="$(lum "$CXC" "$CYC")"
[ $((IN - BEFORE)) -lt 6 ] && [ $((BEFORE - IN)) -lt 6 ] || fail "the running triangle's centre is not bare canvas ($IN vs $BEFORE)"

click_at "$FILL_X" "$FILL_Y"
xdotool mousemove --window "$WID" 760 650

ok=""
for _ in $(tries 40); do
  shot
  IN="$(darkest "$CXC" "$CYC")"
  if [ "$IN" -lt 120 ]; then
    ok=1
    break
  fi
  sleep 0.3
done
[ -n "$ok" ] || fail "no thread at the triangle's centre after the Fill tile (darkest $IN, canvas $BEFORE)"

# Ctrl+S asks for a path and writes the design; held across frames as a
# hand does, and tried again while the keys may have come before the focus.
save_until_written "$TARGET"
"$PY" - "$TARGET" <<'PYEOF' || fail "the saved style is not the Fill default"
import json, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
style = objs[0]["stitch_style"]
assert list(style) == ["Fill"], f"style {list(style)}"
fill = style["Fill"]
algo = fill["algorithm"]
assert list(algo) == ["Parallel"], f"algorithm {algo}"
p = algo["Parallel"]
assert abs(p["spacing_mm"] - 0.3) < 1e-6, p
assert abs(p["angle_deg"] - 45) < 1e-6, p
print("saved style Fill, Parallel", p["spacing_mm"], "mm at", p["angle_deg"], "degrees")
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: Fill tile filled the triangle (centre $IN, canvas $BEFORE) and the saved style is Fill, Parallel 0.3 mm at 45°"
