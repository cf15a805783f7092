#!/usr/bin/env bash
# Fills as the real editor sews them, under a virtual X server: a design of
# two rings (outer radius 30 mm, hole 12 mm), the left one with a parallel
# fill at 45 degrees, rows 0.4 mm apart, the right one with a circular fill
# whose centre lies off the ring's centre (so its rows are cut by the
# outline and the hole), rows 1 mm apart; stitches 3 mm, no underlay.
#   - File ▸ Export ▸ DST… writes a machine file; the tests' own DST record
#     decoder reads it back: no sewn move is longer than 4 mm (the export
#     splits only moves over 12.1 mm, so a link sewn across sewn rows, or a
#     long one along the outline, would show far longer), and the thread
#     sewn within 0.1 mm (the file's resolution) of the circular ring's
#     outline and hole is at most once their length (ring pieces linked
#     along the outline piled thread up many times that);
#   - in the Preview view with thin thread (the Technical view draws fills
#     as flat areas, whatever their stitches), no band of thread runs along
#     the circular ring's outline or hole: thread covers the band along
#     each at most 2.2 times as densely as the ring's body (about 1.6 times
#     from the rows' turns; one pass of running stitch along the outline
#     makes it over 3 times);
#   - a close request ends the process with status 0.
# $1 = the tolvane binary (the DST decoder is built in the same tree).
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
find_records_tool
prepare_editor_run
use_dialog_answers
# Thin thread, no grid, axes or lighting: the fill's rows stand apart on
# the fabric in the Preview view.
mkdir -p "$APPDATA/tolvane"
printf '%s\n' '{"thread_thickness_mm": 0.2, "show_grid": false, "show_axes": false, "lighting_enabled": false}' \
  >"$APPDATA/tolvane/preferences.json"

# The design: Bézier circles (four quarter arcs each), the outline
# anticlockwise and the hole clockwise, in millimetres (y up).
"$PY" - "$WORK/rings.tlvds" <<'PYEOF'
import json, sys
K = 0.5522847498
def circle(cx, cy, r, ccw):
    pts = [(1, 0), (0, 1), (-1, 0), (0, -1)] if ccw else [(1, 0), (0, -1), (-1, 0), (0, 1)]
    segs = []
    for i in range(4):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 4]
        p0 = [cx + r * ax, cy + r * ay]
        p3 = [cx + r * bx, cy + r * by]
        # Tangents: along the next point's direction from the first, and back.
        p1 = [p0[0] + K * r * bx, p0[1] + K * r * by]
        p2 = [p3[0] + K * r * ax, p3[1] + K * r * ay]
        segs.append({"p0": p0, "p1": p1, "p2": p2, "p3": p3})
    return segs
props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
def subpath(segs):
    return {"segments": segs, "node_modes": ["Smooth"] * 4, "meta_nodes": [], "anchor_props": [props] * 4,
            "closed": True}
def ring(oid, name, cx, algorithm, colour, centre):
    outer, hole = circle(cx, 0.0, 30.0, True), circle(cx, 0.0, 12.0, False)
    return {
        "id": oid, "name": name, "visible": True,
        "stitch_style": {"Fill": {"algorithm": algorithm, "inset_mm": 0.0, "use_inset": False,
                                  "underlay": {"contour": False, "tatami": False, "tatami_spacing_mm": 2.0,
                                               "tatami_angle_deg": 0.0, "inset_mm": 0.3}}},
        "segments": outer, "node_modes": ["Smooth"] * 4, "meta_nodes": [], "anchor_props": [props] * 4,
        "thread_color": colour, "thread_color_source": None, "closed": True, "fill_center": centre,
        "start_point": None, "end_point": None, "extra_subpaths": [subpath(hole)], "manual_points": [],
        "shape": None, "random_seed": 2654435769, "generator_id": None, "tie_override": None,
        "force_trim_after": False,
    }
objects = [
    ring(1, "Parallel ring", -40.0, {"Parallel": {"spacing_mm": 0.4, "angle_deg": 45.0, "stitch_mm": 3.0}},
         [40, 70, 200], None),
    ring(2, "Circular ring", 40.0, {"Circular": {"spacing_mm": 1.0, "stitch_mm": 3.0}}, [170, 40, 170],
         [52.0, 6.0]),
]
design = {
    "version": 35, "selected_idx": None, "objects": objects, "references": [], "hoops": [],
    "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
    "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                          "repeats": 2},
                 "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False},
}
with open(sys.argv[1], "w") as f:
    json.dump(design, f)
PYEOF

start_editor "$WORK/rings.tlvds"

export_dst "$WORK/rings.dst"
# The file is renamed into place whole; its records must decode.
"$RECORDS_TOOL" "$WORK/rings.dst" "$WORK/records.txt" >"$WORK/decode.log" 2>&1 || {
  cat "$WORK/decode.log"
  fail "the DST decoder refused the exported file"
}

# The sewn moves, in millimetres about the centre of the stitches (the two
# rings lie symmetrically about the design's origin).
"$PY" - "$WORK/records.txt" <<'PYEOF' || fail "the exported stitches are sewn wrongly"
import math, sys
recs = []
for line in open(sys.argv[1]):
    k, x, y = line.split()
    recs.append((k, int(x) / 10.0, int(y) / 10.0))
sewn = [(recs[i - 1], recs[i]) for i in range(1, len(recs)) if recs[i][0] == "S"]
assert len(sewn) > 2000, f"only {len(sewn)} stitches"
xs = [p[1] for _, p in sewn]
ys = [p[2] for _, p in sewn]
ox, oy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
print(f"{len(sewn)} stitches over {max(xs) - min(xs):.1f} x {max(ys) - min(ys):.1f} mm")
assert abs(max(xs) - min(xs) - 140) < 1 and abs(max(ys) - min(ys) - 60) < 1, "the rings are not where they were drawn"
longest = max(math.hypot(b[1] - a[1], b[2] - a[2]) for a, b in sewn)
print(f"longest sewn move {longest:.2f} mm")
assert longest <= 4.0, f"a sewn move of {longest:.2f} mm"
# Thread within 0.1 mm (the file's resolution) of the circular ring's
# outline and hole, sampled every 0.01 mm along each stitch.
near = 0.0
for a, b in sewn:
    length = math.hypot(b[1] - a[1], b[2] - a[2])
    n = max(1, int(length / 0.01))
    for j in range(n):
        t = (j + 0.5) / n
        r = math.hypot(a[1] + (b[1] - a[1]) * t - ox - 40.0, a[2] + (b[2] - a[2]) * t - oy)
        if abs(r - 30.0) <= 0.1 or abs(r - 12.0) <= 0.1:
            near += length / n
outline = 2 * math.pi * (30.0 + 12.0)
print(f"thread along the circular ring's outline: {near / outline:.2f} times its length")
assert near <= outline, "thread piled along the circular ring's outline"
PYEOF

# Zoom to fit (Ctrl+Shift+F), then the Preview view ("Preview" in the
# view-mode switch at the canvas's lower right). The circular ring is
# found by its thread colour; its rows stand apart once the Preview view
# shows (the Technical view covers the ring with a flat area).
PANEL=$((WIDTH - 384))
ring_bands() {
  shot
  "$PY" - "$WORK/shot.png" "$X" "$Y" "$PANEL" "$HEIGHT" <<'PYEOF'
import math, subprocess, sys
shot, X, Y, W, H = sys.argv[1], *map(int, sys.argv[2:])
raw = subprocess.run(["convert", shot, "-crop", f"{W}x{H}+{X}+{Y}", "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
def thread(x, y):
    i = (y * W + x) * 3
    r, g, b = raw[i], raw[i + 1], raw[i + 2]
    return r > g + 50 and b > g + 50
pts = [(x, y) for y in range(40, H - 60) for x in range(W // 2, W) if thread(x, y)]
if len(pts) < 500:
    print("0 0 0 0")
    sys.exit(0)
x0, x1 = min(p[0] for p in pts), max(p[0] for p in pts) + 1
y0, y1 = min(p[1] for p in pts), max(p[1] for p in pts) + 1
cx, cy, R = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0 + y1 - y0) / 4
per_mm = R / 30.0
# Share of the pixels covered by thread in an annulus (radii in mm).
def cover(lo, hi):
    n = k = 0
    for y in range(int(cy - R - 3), int(cy + R + 4)):
        for x in range(int(cx - R - 3), int(cx + R + 4)):
            r = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / per_mm
            if lo <= r < hi and 0 <= x < W and 0 <= y < H:
                n += 1
                k += thread(x, y)
    return k / max(n, 1)
print(f"{R:.1f} {cover(14.0, 28.0):.3f} {cover(29.7, 30.05):.3f} {cover(11.85, 12.2):.3f}")
PYEOF
}
for _ in 1 2 3 4 5; do
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.3
  xdotool keydown ctrl keydown shift
  sleep 0.2
  xdotool key f
  sleep 0.2
  xdotool keyup shift keyup ctrl
  sleep 1
  read -r RADIUS BODY OUTER HOLE < <(ring_bands)
  "$PY" -c "import sys; sys.exit(0 if float('$RADIUS') > 100 else 1)" && break
done
"$PY" -c "import sys; sys.exit(0 if float('$RADIUS') > 100 else 1)" ||
  fail "zoom to fit did not show the circular ring large (radius $RADIUS px)"
# The view switch sits at the lower right of the canvas, above the thread
# palette panel when one is installed.
shot
BOTTOM="$(canvas_bottom)"
SHOWN=0
for i in $(tries 120); do
  [ $((i % 20)) = 1 ] && click_at $((PANEL - 118)) $((BOTTOM - 28))
  read -r RADIUS BODY OUTER HOLE < <(ring_bands)
  if "$PY" -c "import sys; sys.exit(0 if 0.05 < float('$BODY') < 0.5 else 1)"; then
    SHOWN=1
    break
  fi
  sleep 0.5
done
[ "$SHOWN" = 1 ] || fail "the Preview view did not show the circular ring's rows (thread on $BODY of its body)"
echo "circular ring in the Preview view: thread on $BODY of its body, $OUTER along its outline, $HOLE along its hole"
# A thread run along the outline covers the band there: a pass of running
# stitch along it doubles the share of the band under thread.
"$PY" -c "import sys; b, o, h = map(float, sys.argv[1:]); sys.exit(0 if o <= 2.2 * b and h <= 2.2 * b else 1)" \
  "$BODY" "$OUTER" "$HOLE" || fail "a band of thread along the circular ring's outline or hole"

request_close "$WID"
expect_exit_zero
echo "PASS"
