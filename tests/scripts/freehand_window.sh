#!/usr/bin/env bash
# Draws a circle freehand in the real editor under a virtual X server: "Create
# Bezier" in the toolbar arms the pen, the "Freehand" box of the panel in the
# canvas's lower left corner (above the thread palette panel) is ticked, and
# one press-drag-release traces a circle of 100 pixels radius in 60 pointer
# steps that ends on its start. Ctrl+S (a zenity stand-in on PATH answers the
# save dialog) writes a design holding one closed path; every point of the
# drawn circle must lie within the fit tolerance of that path. Then a close
# request ends the process with status 0. $1 = the tolvane binary, $2 = the
# source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/circle.tlvds"
start_editor_saving_to "$TARGET" "$BIN"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

wait_for_canvas
sleep 1
# "Create Bezier", then the "Freehand" box: the panel sits 8 points from the
# lower left corner of the canvas, right of the toolbar and above the thread
# palette panel.
arm_pen
shot
BOX_X=75; BOX_Y=$(($(canvas_bottom) - 26))
# The label's text right of the box.
LABEL="$(convert "$WORK/shot.png" -crop "50x9+$((X + BOX_X + 10))+$((Y + BOX_Y - 4))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:)"
[ "$LABEL" -lt 120 ] || fail "no freehand panel at $BOX_X,$BOX_Y ($LABEL)"
click_at "$BOX_X" "$BOX_Y"

# The circle around the window centre (the design origin at the start).
CX=$((WIDTH / 2)); CY=$((HEIGHT / 2)); R=100; STEPS=60
mapfile -t PTS < <("$PY" - "$CX" "$CY" "$R" "$STEPS" <<'PYEOF'
import math, sys
cx, cy, r, n = (int(v) for v in sys.argv[1:])
for i in range(n + 1):
    t = 2 * math.pi * i / n
    print(round(cx + r * math.cos(t)), round(cy + r * math.sin(t)))
PYEOF
)
# shellcheck disable=SC2086
xdotool mousemove --window "$WID" ${PTS[0]}
sleep 0.3
xdotool mousedown 1
sleep 0.2
for p in "${PTS[@]:1}"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$WID" $p
  sleep 0.03
done
sleep 0.3
xdotool mouseup 1
sleep 0.5
xdotool mousemove --window "$WID" 1200 650
sleep 1.5

# The stitched circle shows on the canvas: thread at its left and right.
ok=""
for _ in $(tries 30); do
  shot
  L="$(darkest $((CX - R)) "$CY")"
  RR="$(darkest $((CX + R)) "$CY")"
  if [ "$L" -lt 120 ] && [ "$RR" -lt 120 ]; then ok=1; break; fi
  sleep 0.3
done
[ -n "$ok" ] || fail "no thread on the circle ($L, $RR)"

save_until_written "$TARGET"
"$PY" - "$TARGET" "$CX" "$CY" "${PTS[@]}" <<'PYEOF' || fail "the saved circle is not as drawn"
import json, math, sys
doc = json.load(open(sys.argv[1]))
cx, cy = float(sys.argv[2]), float(sys.argv[3])
drawn = [tuple(float(v) for v in p.split()) for p in sys.argv[4:]]
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
o = objs[0]
assert not o.get("extra_subpaths"), "more than one subpath"
assert o.get("closed") is True, "path not closed"
segs = o["segments"]
def pt(v):
    return (v[0], v[1]) if isinstance(v, list) else (v["x"], v["y"])
curves = [[pt(s[k]) for k in ("p0", "p1", "p2", "p3")] for s in segs]
assert curves[-1][3] == curves[0][0], "the path does not end on its start"
def at(c, u):
    w = 1 - u
    b = (w * w * w, 3 * u * w * w, 3 * u * u * w, u * u * u)
    return (sum(b[i] * c[i][0] for i in range(4)), sum(b[i] * c[i][1] for i in range(4)))
samples = [at(c, i / 2000) for c in curves for i in range(2001)]
px_mm = 1 / 3.7795
# The default smoothing of 40 % allows 0.25 + 11.75 * 0.4^2 pixels.
tol = (0.25 + 11.75 * 0.16) * px_mm
best = None
for sign in (1, -1):  # the design's y axis may point either way
    worst = 0.0
    for (x, y) in drawn:
        p = ((x - cx) * px_mm, sign * (y - cy) * px_mm)
        worst = max(worst, min(math.dist(p, s) for s in samples))
    best = worst if best is None else min(best, worst)
# The samples are 1/2000 of a segment apart: allow half a step.
step = max(math.dist(at(c, 0), at(c, 1)) for c in curves) / 2000
assert best <= tol + step, f"a drawn point lies {best:.4f} mm from the path (tolerance {tol:.4f})"
print(f"saved circle: {len(segs)} segments, farthest drawn point {best:.4f} mm (tolerance {tol:.4f})")
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: circle drawn freehand and saved"
