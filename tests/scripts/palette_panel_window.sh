#!/usr/bin/env bash
# The thread palette panel in the real editor under a virtual X server, with
# a palette of 64 black colours in the per-user folder (it sorts before the
# installed chart, so the panel opens on it):
#   - the panel shows along the bottom of the canvas out of the box;
#   - at the start of its swatch strip the left edge is sharp (the first
#     swatch black up to the edge) and the right edge fades into the panel
#     (more swatches lie beyond);
#   - scrolled with the wheel to the end, the left edge fades and the right
#     one is sharp;
#   - a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$APPDATA/tolvane/palettes"
"$PY" - "$APPDATA/tolvane/palettes/black.json" <<'PYEOF'
import json, sys
colours = [{"id": i + 1, "name": f"Black {i + 1}", "hex": "#000000"} for i in range(64)]
json.dump({"name": "Black test chart", "colors": colours}, open(sys.argv[1], "w"))
PYEOF
use_refusing_dialogs
launch_editor
wait_for_canvas

# The panel's frame and the strip's edge zones, read from the screenshot:
# prints "<strip left> <strip right> <swatch row>" or "none". The panel's
# top border is the grey row canvas_bottom finds; the ends of its grey run
# are the panel's sides; the strip lies 8 points inside them. The row is
# 30 points below the swatches' top edge (below their number labels).
strip_geometry() {
  local top="$1"
  "$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$top" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, top = sys.argv[1], *map(int, sys.argv[2:])
def row(y, x0, w):
    out = subprocess.run(["convert", shot, "-crop", f"{w}x1+{X + x0}+{Y + y}", "+repage", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    px = {}
    for line in out.splitlines()[1:]:
        pos, rest = line.split(":", 1)
        x = int(pos.split(",")[0])
        px[x0 + x] = tuple(int(float(v)) for v in rest.strip().split(")")[0].strip("(").split(",")[:3])
    return px
# The grey run of the top border through column 56 (where it was found).
line = row(top, 0, W)
grey = lambda x: line.get(x) == (190, 190, 190)
if not grey(56):
    print("none"); sys.exit(0)
left = right = 56
while grey(left - 1): left -= 1
while grey(right + 1): right += 1
sl, sr = left + 8, right - 8
col_x = sl + 20
for y in range(top + 1, top + 120):
    c = row(y, col_x, 1)[col_x]
    if sum(c) < 3 * 60:
        print(sl, sr, y + 30); sys.exit(0)
print("none")
PYEOF
}
# The darkest grey level in the 12 columns inside the strip's left or right
# edge on the swatch row: black where a swatch reaches the edge, light
# where the edge fades (at 12 points in a fade over 20 still covers 40 %).
edge_darkest() {
  local x0="$1"
  convert "$WORK/shot.png" -crop "12x1+$((X + x0))+$((Y + ROW))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:
}

# The panel and its first frames may come late on a loaded machine: polled.
ok=""
for _ in $(tries 60); do
  shot
  TOP="$(canvas_bottom)"
  GEOM=none
  [ "$TOP" -lt "$HEIGHT" ] && GEOM="$(strip_geometry "$TOP")"
  if [ "$GEOM" != none ]; then
    read -r SL SR ROW <<<"$GEOM"
    LEFT="$(edge_darkest "$SL")"
    RIGHT="$(edge_darkest $((SR - 12)))"
    if [ "$LEFT" -lt 60 ] && [ "$RIGHT" -gt 80 ]; then ok=1; break; fi
  fi
  sleep 0.5
done
[ "$TOP" -lt "$HEIGHT" ] || fail "no palette panel along the bottom of the canvas"
[ "$GEOM" != none ] || fail "no black swatches in the palette panel"
[ -n "$ok" ] || fail "at the strip's start: left edge $LEFT (want sharp), right edge $RIGHT (want a fade)"

# The wheel over the strip scrolls it; 64 swatches need about 45 notches.
ok=""
for _ in $(tries 20); do
  xdotool mousemove --window "$WID" $(((SL + SR) / 2)) "$ROW"
  sleep 0.2
  xdotool click --repeat 10 --delay 60 5
  xdotool mousemove --window "$WID" $(((SL + SR) / 2)) $((TOP - 200))
  sleep 0.5
  shot
  LEFT="$(edge_darkest "$SL")"
  RIGHT="$(edge_darkest $((SR - 12)))"
  if [ "$LEFT" -gt 80 ] && [ "$RIGHT" -lt 60 ]; then ok=1; break; fi
done
[ -n "$ok" ] || fail "scrolled to the end: left edge $LEFT (want a fade), right edge $RIGHT (want sharp)"

request_close "$WID"
expect_exit_zero
echo "ok: palette panel edges fade where more swatches lie (strip $SL..$SR, row $ROW)"
