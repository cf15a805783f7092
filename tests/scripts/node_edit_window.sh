#!/usr/bin/env bash
# Edits one node of a square in the real editor under a virtual X server:
# the pen draws a closed square ("Create Bezier", four clicks and a click on
# the first corner), Ctrl+S saves it (a zenity stand-in answers the save
# dialog); the Edit tool (N) drags the top-right corner 40 px right and
# 10 px down with X pressed during the drag (locked to the x axis), then
# 12.5 is typed into the node-coordinate panel's X field and the design is
# saved again. In the file only that node and its two handles moved, along
# x only, to x = 12.50; a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/square.tlvds"
start_editor_saving_to "$TARGET" "$BIN"

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/node_edit_window_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

# Ctrl+S, held across frames as a hand does; waits for the file to change.
save() {
  local before
  before="$(stat -c %Y.%s "$TARGET" 2>/dev/null || echo none)"
  written_since() { [ -s "$TARGET" ] && [ "$(stat -c %Y.%s "$TARGET")" != "$before" ]; }
  save_until written_since
}

wait_for_canvas
AX=560; AY=280; S=80
arm_pen
click_at "$AX" "$AY"
click_at $((AX + S)) "$AY"
click_at $((AX + S)) $((AY + S))
click_at "$AX" $((AY + S))
click_at "$AX" "$AY"
sleep 1
# Saved until the file holds the square: on a loaded machine the last
# clicks may still be on their way when the first save is asked for.
square_saved() {
  "$PY" - "$TARGET" <<'PYEOF'
import json, sys
o = json.load(open(sys.argv[1]))["objects"]
sys.exit(0 if len(o) == 1 and o[0].get("closed") and len(o[0]["segments"]) == 4 else 1)
PYEOF
}
ok=""
for _ in 1 2 3 4 5; do
  save || fail "Ctrl+S wrote no file"
  if square_saved; then ok=1; break; fi
  sleep 1.1
done
[ -n "$ok" ] || fail "the saved design does not hold the drawn square"
cp "$TARGET" "$WORK/before.tlvds"
sleep 1.1  # a second save must get a new modification time

# The Edit tool, then the drag of the top-right corner with X pressed.
xdotool mousemove --window "$WID" 760 560
sleep 0.3
xdotool key n
sleep 0.5
NX=$((AX + S)); NY=$AY
xdotool mousemove --window "$WID" "$NX" "$NY"
sleep 0.3
xdotool mousedown 1
sleep 0.3
# The drag starts along x (the travel up to the drag threshold is not
# applied, so it stays on the node's line), X locks it, and the pointer goes
# on to 40 px right and 10 px down.
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$WID" $((NX + 5 * i)) $((NY + (i > 2 ? (10 * (i - 2)) / 6 : 0)))
  sleep 0.15
  if [ "$i" = 2 ]; then
    xdotool keydown x
    sleep 0.3
    xdotool keyup x
    sleep 0.2
  fi
done
sleep 0.3
xdotool mouseup 1
sleep 0.8

# The node-coordinate panel sits at the lower-right corner of the canvas,
# left of the 384-point side panel and above the thread palette panel (its
# corner 8 points in from the canvas's right edge, 50 above its bottom); its
# X field is the left one. A double click opens it for typing.
shot
FX=$((WIDTH - 384 - 150)); FY=$(($(canvas_bottom) - 67))
xdotool mousemove --window "$WID" "$FX" "$FY"
sleep 0.3
xdotool click --repeat 2 --delay 80 1
sleep 0.5
xdotool type --delay 120 "12.5"
sleep 0.3
# Held across frames: a press and release within one frame goes unseen.
xdotool keydown Return
sleep 0.3
xdotool keyup Return
sleep 0.5
xdotool mousemove --window "$WID" 760 560
sleep 0.5
shot
save || fail "the second Ctrl+S wrote no file"

"$PY" - "$WORK/before.tlvds" "$TARGET" <<'PYEOF' || fail "the saved square is not as edited"
import json, sys
def load(path):
    o = json.load(open(path))["objects"]
    assert len(o) == 1, f"{len(o)} objects"
    return o[0]
def pt(v):
    return (v[0], v[1]) if isinstance(v, list) else (v["x"], v["y"])
a, b = load(sys.argv[1]), load(sys.argv[2])
assert a.get("closed") and b.get("closed"), "path not closed"
sa, sb = a["segments"], b["segments"]
assert len(sa) == len(sb) == 4, f"{len(sa)} and {len(sb)} segments"
# The top-right corner: the node with the largest x among those with the
# smallest y on screen is found as the node that moved.
moved = []
for k, (s0, s1) in enumerate(zip(sa, sb)):
    for key in ("p0", "p1", "p2", "p3"):
        p, q = pt(s0[key]), pt(s1[key])
        if abs(p[0] - q[0]) > 1e-4 or abs(p[1] - q[1]) > 1e-4:
            moved.append((k, key, p, q))
nodes = [(k, key, p, q) for (k, key, p, q) in moved if key in ("p0", "p3")]
# One node: p0 of its own segment and p3 of the one before.
assert len(nodes) == 2, f"moved end points {nodes}"
(_, _, was, now), (_, _, was2, now2) = nodes
assert was == was2 and now == now2, f"the node's two copies differ: {nodes}"
assert abs(now[1] - was[1]) <= 1e-4, f"the node moved off its y: {was} -> {now}"
assert abs(now[0] - 12.5) <= 5e-3, f"the node's x is {now[0]:.4f}, not 12.50"
node_k = [k for (k, key, _, _) in nodes if key == "p0"][0]
prev_k = (node_k - 1) % 4
# Its handles are p1 of its segment and p2 of the one before; the handles
# next to the neighbouring corners stay on their (turned) chords, so only
# points of these two segments may move.
for (k, key, p, q) in moved:
    assert (k, key) in {(node_k, "p0"), (node_k, "p1"), (prev_k, "p2"), (prev_k, "p3"),
                        (node_k, "p2"), (prev_k, "p1")}, f"point {key} of segment {k} moved: {p} -> {q}"
    if (k, key) in {(node_k, "p1"), (prev_k, "p2")}:
        # The node's own handles keep their distance from it.
        node0, node1 = pt(sa[node_k]["p0"]), pt(sb[node_k]["p0"])
        d0 = ((p[0] - node0[0]) ** 2 + (p[1] - node0[1]) ** 2) ** 0.5
        d1 = ((q[0] - node1[0]) ** 2 + (q[1] - node1[1]) ** 2) ** 0.5
        assert abs(d0 - d1) <= 1e-3, f"handle {key} of segment {k}: distance {d0} -> {d1}"
# Every other node is where it was.
for k in range(4):
    if k == node_k:
        continue
    assert pt(sa[k]["p0"]) == pt(sb[k]["p0"]), f"node {k} moved"
# The sides stay straight: control points on the chords.
for s in sb:
    p0, p1, p2, p3 = (pt(s[c]) for c in ("p0", "p1", "p2", "p3"))
    for c in (p1, p2):
        cr = (p3[0] - p0[0]) * (c[1] - p0[1]) - (p3[1] - p0[1]) * (c[0] - p0[0])
        assert abs(cr) <= 1e-2, f"control point {c} off the side {p0}-{p3}"
print("edited node", was, "->", now)
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: node dragged along x and typed to x = 12.50"
