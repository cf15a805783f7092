#!/usr/bin/env bash
# The meta overlay in the real editor under a virtual X server: a design of
# one selected running line from (-30, 0) to (30, 0) mm with a meta node at
# its middle, a thread start at (-20, 0) and a thread end at (20, 0) is
# opened from the command line. With the Select tool the screenshot
# shows the start point's green marker, the end point's red marker and the
# meta node's teal marker half way between them; after "m" (the Meta tool)
# the path's two nodes add teal markers at the ends. A close request then
# ends the process with status 0. $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

DESIGN="$WORK/meta_line.tlvds"
"$PY" - "$DESIGN" <<'PYEOF'
import json, sys
a, b = (-30.0, 0.0), (30.0, 0.0)
seg = {"p0": list(a), "p1": [-10.0, 0.0], "p2": [10.0, 0.0], "p3": list(b)}
plain = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
smooth = {"width_mm": None, "angle_deg": None, "interp": "Smooth"}
obj = {"id": 1, "name": "Line", "visible": True,
       "stitch_style": {"Running": {"spacing_mm": 2.5, "random_fraction": 0.0,
                                    "redwork": {"enabled": False, "join_gap_mm": 0.5, "split_at_crossings": True}}},
       "segments": [seg], "node_modes": ["Sharp", "Sharp"],
       "meta_nodes": [{"seg_idx": 0, "seg_arc_t": 0.5, "props": smooth}], "anchor_props": [plain, plain],
       "thread_color": [60, 60, 60], "thread_color_source": None, "closed": False, "fill_center": None,
       "start_point": [-20.0, 0.0], "end_point": [20.0, 0.0], "extra_subpaths": [], "manual_points": [], "shape": None,
       "random_seed": 1, "generator_id": None, "tie_override": None, "force_trim_after": False}
doc = {"version": 35, "selected_idx": 0, "objects": [obj],
       "references": [], "hoops": [], "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
       "settings": {"ties": {"tie_in": False, "tie_off": False, "pattern": "BackAndForth", "scale_mm": 0.4, "repeats": 2},
                    "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False}}
json.dump(doc, open(sys.argv[1], "w"))
PYEOF

"$BIN" "$DESIGN" >"$WORK/app.log" 2>&1 &
APID=$!
WID="$(editor_window_id)" || true
[ -n "$WID" ] || { echo "no editor window appeared"; cat "$WORK/app.log"; exit 1; }

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/meta_drawing_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

shot() { import -window "$WID" "$WORK/shot.png"; }
# Pixels of the overlay colours over the canvas (left of the 384-point side
# panel, below the menu bar, the top ruler and the display options button,
# whose icon is red, and above the view-mode switch): for each colour its
# count and mean x. Teal is the plain marker (0, 217, 191), green the start
# (0, 230, 77), red the end (230, 26, 26). The canvas's own axis lines are
# green and red too: pixels in a row or column holding more than 16 of the
# colour (a marker is 10 pixels across) are left out.
cat >"$WORK/probe.py" <<'PYEOF'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
kinds = {
    "teal": lambda r, g, b: r < 90 and g > 150 and b > 130 and abs(g - b) < 60,
    "green": lambda r, g, b: r < 90 and g > 160 and b < 130,
    "red": lambda r, g, b: r > 170 and g < 100 and b < 100,
}
found = {k: set() for k in kinds}
for y in range(100, h - 120):
    for x in range(70, w - 390):
        i = (y * w + x) * 3
        r, g, b = px[i], px[i + 1], px[i + 2]
        for k, test in kinds.items():
            if test(r, g, b):
                found[k].add((x, y))
from collections import Counter
out = []
for k, points in found.items():
    cols = Counter(x for (x, y) in points)
    rows = Counter(y for (x, y) in points)
    xs = [x for (x, y) in points if cols[x] <= 16 and rows[y] <= 16]
    out.append("%d %d" % (len(xs), (sum(xs) // len(xs)) if xs else -1))
print(" ".join(out))
PYEOF
probe() {
  convert "$WORK/shot.png" "$WORK/shot.ppm"
  "$PY" "$WORK/probe.py" "$WORK/shot.ppm"
}

sleep 3
ok=""
for _ in $(tries 40); do
  shot
  read -r NT XT NG XG NR XR <<<"$(probe)"
  if [ "$NT" -ge 10 ] && [ "$NG" -ge 10 ] && [ "$NR" -ge 10 ]; then ok=1; break; fi
  sleep 0.3
done
[ -n "$ok" ] || fail "select tool: teal $NT, green $NG, red $NR marker pixels (want 10 or more each)"
[ "$XG" -lt "$XT" ] && [ "$XT" -lt "$XR" ] || fail "the meta node ($XT) is not between start ($XG) and end ($XR)"
MID=$(((XG + XR) / 2))
SPAN=$((XR - XG))
[ $((XT - MID)) -lt $((SPAN / 20)) ] && [ $((MID - XT)) -lt $((SPAN / 20)) ] ||
  fail "the meta node ($XT) is not half way between start ($XG) and end ($XR)"
SELECT_TEAL="$NT"

# The Meta tool: the path's two nodes are drawn too, at the ends.
xdotool mousemove --window "$WID" 700 300
sleep 0.3
xdotool key --window "$WID" m
ok=""
for _ in $(tries 30); do
  sleep 0.3
  shot
  read -r NT XT NG XG NR XR <<<"$(probe)"
  if [ "$NT" -ge $((SELECT_TEAL * 2)) ]; then ok=1; break; fi
done
[ -n "$ok" ] || fail "meta tool: teal $NT marker pixels (with the select tool $SELECT_TEAL; want the node markers too)"

request_close "$WID"
expect_exit_zero
echo "ok: start, meta node and end markers at x $XG, $MID, $XR; the meta tool adds the node markers"
