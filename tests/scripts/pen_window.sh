#!/usr/bin/env bash
# Draws a triangle with the pen in the real editor under a virtual X server:
# "Create Bezier" in the toolbar, three clicks on the canvas and a click on
# the first point close the path; the screenshot must show thread on every
# edge and the canvas inside. Ctrl+S (a zenity stand-in on PATH answers the
# save dialog) writes a design holding one closed path of three straight
# segments with equal sides and control points at the thirds, and the node
# markers show at the corners; then a close
# request ends the process with status 0. $1 = the tolvane binary, $2 = the
# source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/triangle.tlvds"
start_editor_saving_to "$TARGET" "$BIN"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}


# Let the first frames settle, then remember the canvas at the triangle's centroid.
AX=560; AY=280
CXC=$((AX + 75)); CYC=$((AY + 43))
# A loaded machine may take a while to draw the first frame (the window is
# black until then): wait up to 30 s for the canvas at all three edges.
drawn=""
for _ in $(tries 60); do
  sleep 0.5
  shot
  drawn=1
  for pt in "$((AX + 75)) $AY" "$((AX + 112)) $((AY + 65))" "$((AX + 37)) $((AY + 65))"; do
    # shellcheck disable=SC2086
    D="$(darkest $pt)"
    [ "$D" -ge 120 ] || { drawn=""; break; }
  done
  [ -z "$drawn" ] || break
done
[ -n "$drawn" ] || fail "the canvas is still dark ($D) at $pt before drawing"
sleep 1
shot
BEFORE="$(lum "$CXC" "$CYC")"

# "Create Bezier": the top button of the "Add" group at the bottom of the
# toolbar (five buttons of 44 points with 3 points between them).
pen_triangle "$AX" "$AY"
xdotool mousemove --window "$WID" 1200 650
sleep 2

ok=""
for _ in $(tries 30); do
  shot
  A="$(darkest $((AX + 75)) "$AY")"
  B="$(darkest $((AX + 112)) $((AY + 65)))"
  C="$(darkest $((AX + 37)) $((AY + 65)))"
  IN="$(lum "$CXC" "$CYC")"
  if [ "$A" -lt 120 ] && [ "$B" -lt 120 ] && [ "$C" -lt 120 ] && [ $((IN - BEFORE)) -lt 6 ] && [ $((BEFORE - IN)) -lt 6 ]; then
    ok=1
    break
  fi
  sleep 0.3
done
[ -n "$ok" ] || { cp "$WORK/shot.png" /tmp/pen_window_fail.png 2>/dev/null || true; fail "edge midpoints $A $B $C (want dark), centroid $IN (canvas $BEFORE)"; }

# With the pen still active, each corner carries its node marker: a Sharp
# node is a dark magenta diamond 10 pixels across, so its left tip lies
# 5 pixels left of the first corner, where no edge passes.
magenta_near() {
  convert "$WORK/shot.png" -crop "5x5+$((X + $1 - 2))+$((Y + $2 - 2))" -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 - $4 > 30 && $5 - $4 > 30 { n++ } END { print n + 0 }'
}
M="$(magenta_near $((AX - 5)) "$AY")"
[ "$M" -gt 0 ] || { cp "$WORK/shot.png" /tmp/pen_window_fail.png 2>/dev/null || true; fail "no node marker at the first corner"; }

# Ctrl+S on the untitled design asks for a path and writes it; held across
# frames as a hand does, and tried again while the keys may have come before
# the focus.
save_until_written "$TARGET"
"$PY" - "$TARGET" <<'PYEOF' || fail "the saved triangle is not as drawn"
import json, math, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
o = objs[0]
segs = o["segments"]
assert o.get("closed") is True, "path not closed"
assert not o.get("extra_subpaths"), "more than one subpath"
assert len(segs) == 3, f"{len(segs)} segments"
def pt(v):
    return (v[0], v[1]) if isinstance(v, list) else (v["x"], v["y"])
sides = []
for s in segs:
    p0, p1, p2, p3 = (pt(s[k]) for k in ("p0", "p1", "p2", "p3"))
    d = math.dist(p0, p3)
    sides.append(d)
    for q, t in ((p1, 1 / 3), (p2, 2 / 3)):
        want = (p0[0] + (p3[0] - p0[0]) * t, p0[1] + (p3[1] - p0[1]) * t)
        assert math.dist(q, want) <= 1e-3 * d, f"control point {q} not at {t:.3f} of the side"
assert (max(sides) - min(sides)) / max(sides) <= 0.005, f"sides {sides}"
print("saved triangle sides", ["%.3f" % s for s in sides])
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: triangle drawn with the pen and saved, edges $A $B $C, centroid $IN (canvas $BEFORE), marker pixels $M"
