#!/usr/bin/env bash
# The viewport overlay in the real editor under a virtual X server: a design
# of two equal squares side by side (red sewn first, blue second) is opened
# from the command line; the view-mode switch at the bottom right turns on
# the Simulation view, which opens at the end of the timeline; Play there
# sews the design again from the first stitch (the blue square leaves the
# canvas), and the same button pauses it; the Play, step-back and
# step-forward buttons show their pictures, and the button its pause picture
# during the replay (matched against the icons rasterised here); a click at 40 % of the playback
# bar's timeline leaves red thread on the canvas and no blue. A close request
# then ends the process with status 0. $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

DESIGN="$WORK/two_squares.tlvds"
"$PY" - "$DESIGN" <<'PYEOF'
import json, sys
def square(x0, y0, size):
    pts = [(x0, y0), (x0 + size, y0), (x0 + size, y0 + size), (x0, y0 + size)]
    segs = []
    for i in range(4):
        a, b = pts[i], pts[(i + 1) % 4]
        third = lambda t: [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t]
        segs.append({"p0": list(a), "p1": third(1 / 3), "p2": third(2 / 3), "p3": list(b)})
    return segs
def obj(oid, name, segs, color):
    props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
    return {"id": oid, "name": name, "visible": True,
            "stitch_style": {"Running": {"spacing_mm": 0.1, "random_fraction": 0.0,
                                         "redwork": {"enabled": False, "join_gap_mm": 0.5, "split_at_crossings": True}}},
            "segments": segs, "node_modes": ["Sharp"] * 4, "meta_nodes": [], "anchor_props": [props] * 4,
            "thread_color": color, "thread_color_source": None, "closed": True, "fill_center": None,
            "start_point": None, "end_point": None, "extra_subpaths": [], "manual_points": [], "shape": None,
            "random_seed": 1, "generator_id": None, "tie_override": None, "force_trim_after": False}
# The back of the list is sewn first: the red square on the left. Stitches
# 0.1 mm apart make a replay last several seconds, time enough to see it.
doc = {"version": 35, "selected_idx": None,
       "objects": [obj(2, "Blue", square(5, -20, 40), [20, 40, 230]), obj(1, "Red", square(-45, -20, 40), [230, 20, 20])],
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
  cp "$WORK/shot.png" /tmp/playback_bar_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

eval "$(xdotool getwindowgeometry --shell "$WID")"
shot() { import -window "$WID" "$WORK/shot.png"; }
# Reads the window screenshot and answers one question ($1) about it.
cat >"$WORK/probe.py" <<'PYEOF'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
def at(x, y):
    i = (y * w + x) * 3
    return px[i], px[i + 1], px[i + 2]
red = lambda c: c[0] > 120 and c[0] > c[1] + 60 and c[0] > c[2] + 60
blue = lambda c: c[2] > 120 and c[2] > c[0] + 60 and c[2] > c[1] + 40
what = sys.argv[2]
# The canvas ends where the 384-point side panel starts, and at the bottom
# where the thread palette panel starts (row b).
cw = w - 384
b = int(sys.argv[3])
if what == "colours":
    # Red and blue pixels over the canvas, above the bottom panels.
    nr = nb = 0
    for y in range(60, b - 120, 1):
        for x in range(120, cw - 40, 2):
            c = at(x, y)
            nr += red(c)
            nb += blue(c)
    print(nr, nb)
elif what == "view_switch":
    # The bounding box of the panel border colour in the bottom-right corner
    # of the canvas: the view-mode switch.
    xs, ys = [], []
    for y in range(b - 80, b):
        for x in range(cw - 400, cw):
            if at(x, y) == (190, 190, 190):
                xs.append(x); ys.append(y)
    if not xs:
        print("none"); sys.exit(0)
    print(max(xs) - 45, (min(ys) + max(ys)) // 2)
elif what == "timeline":
    # The row of the canvas's bottom 100 with the longest red run followed
    # by blue.
    best = None
    for y in range(b - 100, b):
        x = 0
        while x < w:
            if red(at(x, y)):
                x0 = x
                while x < w and red(at(x, y)): x += 1
                x1 = x
                while x < w and not blue(at(x, y)) and x - x1 < 3: x += 1
                if x < w and blue(at(x, y)):
                    while x < w and blue(at(x, y)): x += 1
                    if best is None or x - x0 > best[2] - best[0]:
                        best = (x0, y, x)
            x += 1
    print("none" if best is None else "%d %d %d" % best)
PYEOF
probe() {
  convert "$WORK/shot.png" "$WORK/shot.ppm"
  "$PY" "$WORK/probe.py" "$WORK/shot.ppm" "$1" "$(canvas_bottom "$WORK/shot.png" window)"
}

sleep 3
ok=""
for _ in $(tries 40); do
  shot
  read -r NR NB <<<"$(probe colours)"
  if [ "$NR" -gt 100 ] && [ "$NB" -gt 100 ]; then ok=1; break; fi
  sleep 0.3
done
[ -n "$ok" ] || fail "before the simulation: red $NR, blue $NB pixels (want both squares sewn)"

POS="$(probe view_switch)"
[ "$POS" != none ] || fail "no view-mode switch at the bottom right"
# shellcheck disable=SC2086
set -- $POS
xdotool mousemove --window "$WID" "$1" "$2"; sleep 0.3
xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.5
xdotool mousemove --window "$WID" 800 300; sleep 1

TL=none
for _ in $(tries 30); do
  shot
  TL="$(probe timeline)"
  [ "$TL" != none ] && break
  sleep 0.3
done
[ "$TL" != none ] || fail "no playback timeline after choosing Simulation"
# shellcheck disable=SC2086
set -- $TL
X0=$1; TY=$2; X1=$3

# The buttons' pictures: step back at the left of the first row with step
# forward after it, and play just left of the timeline, each drawn by
# icon_match.py from its geometry at 16 points and matched against the
# screenshot. TY is one of the timeline's rows, 22 points high: Play lies in
# the same band, the step buttons a row above it.
icon_match() {
  convert "$WORK/shot.png" "$WORK/shot.ppm"
  "$PY" "$(dirname "$0")/lib/icon_match.py" "$WORK/shot.ppm" "$@"
}
PLAY_BAND="$((X0 - 90)) $((TY - 30)) $X0 $((TY + 30))"
STEP_BAND="$((X0 - 90)) $((TY - 80)) $((X0 + 260)) $((TY + 4))"
MATCHES=""
for entry in "play $PLAY_BAND" "step_back $STEP_BAND" "step_forward $STEP_BAND"; do
  # shellcheck disable=SC2086
  set -- $entry
  m="$(icon_match "$1" 16 "$2" "$3" "$4" "$5")"
  MATCHES="$MATCHES $1 $m"
  "$PY" -c "import sys; sys.exit(0 if float('$m') >= 0.8 else 1)" ||
    fail "the playback bar shows no $1 picture (matches:$MATCHES)"
done
# shellcheck disable=SC2086
NOT_PAUSE="$(icon_match pause 16 $PLAY_BAND)"
"$PY" -c "import sys; sys.exit(0 if float('$NOT_PAUSE') < 0.8 else 1)" ||
  fail "the pause picture matches the Play button as well ($NOT_PAUSE): the check tells no icons apart"

# Play sits just left of the timeline. At the end of the timeline it starts
# over: the canvas loses the blue square while the red one is sewn again,
# and the button shows the pause picture while the replay runs.
PX=$((X0 - 20))
xdotool mousemove --window "$WID" "$PX" "$TY"; sleep 0.3
xdotool mousedown 1; sleep 0.2; xdotool mouseup 1
# Off the button, so that no hover text covers its picture.
xdotool mousemove --window "$WID" 800 300
ok=""
PAUSE_ICON=-1
for _ in $(tries 40); do
  shot
  read -r NR NB <<<"$(probe colours)"
  # shellcheck disable=SC2086
  m="$(icon_match pause 16 $PLAY_BAND)"
  "$PY" -c "import sys; sys.exit(0 if float('$m') > float('$PAUSE_ICON') else 1)" && PAUSE_ICON="$m"
  if [ "$NB" -eq 0 ] && "$PY" -c "import sys; sys.exit(0 if float('$PAUSE_ICON') >= 0.8 else 1)"; then ok=1; break; fi
  sleep 0.2
done
[ "$NB" -eq 0 ] || fail "Play at the end of the timeline did not start over: red $NR, blue $NB pixels"
[ -n "$ok" ] || fail "the replaying button shows no pause picture (best match $PAUSE_ICON)"
# The same button (now Pause) holds the replay.
xdotool mousemove --window "$WID" "$PX" "$TY"; sleep 0.3
xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.3

CX=$((X0 + (X1 - X0) * 40 / 100))
xdotool mousemove --window "$WID" "$CX" "$TY"; sleep 0.3
xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.3
xdotool mousemove --window "$WID" 800 300

ok=""
for _ in $(tries 30); do
  sleep 0.3
  shot
  read -r NR NB <<<"$(probe colours)"
  if [ "$NR" -gt 100 ] && [ "$NB" -eq 0 ]; then ok=1; break; fi
done
[ -n "$ok" ] || fail "at 40 % of the timeline: red $NR, blue $NB pixels (want red only)"

request_close "$WID"
expect_exit_zero
echo "ok: icons shown (matches:$MATCHES, pause $PAUSE_ICON; pause on Play $NOT_PAUSE); Play at the end started over; the Simulation view at 40 % shows the first square only (red $NR, blue $NB; timeline $X0..$X1 at y $TY)"
