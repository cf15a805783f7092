#!/usr/bin/env bash
# The touch layout's command bar acting on a design in the real editor under
# a virtual X server. A design of one selected red square is opened from the
# command line with "ui_mode": "touch":
#   - the bar shows its ten buttons whole, each with its icon (each
#     button's picture matches its icon drawn from its geometry);
#   - a tap on Duplicate, then Ctrl+S: the file holds two objects;
#   - Keep ratio on, a drag of the selection's top-right corner outwards and
#     sideways: the scaled square is still square within 1 %, then Ctrl+S.
# A close request then ends the process with status 0. $1 = the binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
PREFS="$APPDATA/tolvane/preferences.json"
mkdir -p "$(dirname "$PREFS")"
printf '{"ui_mode": "touch"}\n' >"$PREFS"

DESIGN="$WORK/square.tlvds"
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
props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
obj = {"id": 1, "name": "Red", "visible": True,
       "stitch_style": {"Running": {"spacing_mm": 2.0, "random_fraction": 0.0,
                                    "redwork": {"enabled": False, "join_gap_mm": 0.5, "split_at_crossings": True}}},
       "segments": square(-20, -20, 40), "node_modes": ["Sharp"] * 4, "meta_nodes": [], "anchor_props": [props] * 4,
       "thread_color": [230, 20, 20], "thread_color_source": None, "closed": True, "fill_center": None,
       "start_point": None, "end_point": None, "extra_subpaths": [], "manual_points": [], "shape": None,
       "random_seed": 1, "generator_id": None, "tie_override": None, "force_trim_after": False}
doc = {"version": 35, "selected_idx": 0, "objects": [obj],
       "references": [], "hoops": [], "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
       "settings": {"ties": {"tie_in": False, "tie_off": False, "pattern": "BackAndForth", "scale_mm": 0.4, "repeats": 2},
                    "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False}}
json.dump(doc, open(sys.argv[1], "w"))
PYEOF

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/command_bar_actions_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

"$BIN" "$DESIGN" >"$WORK/app.log" 2>&1 &
APID=$!
WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"
# The editor draws a frame only when something happens, and the screen
# shows the one before the latest: a small pointer move over the canvas
# first brings it up to date.
NUDGE=0
shot() {
  NUDGE=$(((NUDGE + 1) % 2))
  xdotool mousemove --window "$WID" $((600 + NUDGE)) 600
  sleep 0.2
  import -window "$WID" "$WORK/shot.png"
  convert "$WORK/shot.png" "$WORK/shot.ppm"
}

cat >"$WORK/probe.py" <<'PYEOF'
import sys
def ppm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    return int(parts[1]), int(parts[2]), parts[4], parts[0] == b"P5"
w, h, px, _ = ppm(sys.argv[1])
at = lambda x, y: tuple(px[(y * w + x) * 3:(y * w + x) * 3 + 3])
what = sys.argv[2]
border = (190, 190, 190)
def bar():
    # The command bar's top edge: the first row near the top of the window
    # with a long run of the border colour (its longest run there), left of
    # the 384-point side panel (whose edge has one too).
    for y in range(0, 160):
        best, run = None, 0
        for x in range(100, w - 386):
            run = run + 1 if at(x, y) == border else 0
            if run >= 300 and (best is None or run > best[2]):
                best = (x - run + 1, y, run)
        if best:
            return best
    return None
if what == "buttons":
    # The bar's buttons along its middle row: runs that differ from the bar's
    # own fill (taken inside its left margin), separated by that fill; the
    # bar's right edge last.
    b = bar()
    if b is None:
        print("none"); sys.exit(0)
    x0, top, run = b
    y = top + 25
    fill = at(x0 + 3, top + 3)
    near = lambda c: max(abs(c[i] - fill[i]) for i in range(3)) <= 1
    runs, start = [], None
    for x in range(x0 + 3, x0 + run - 2):
        if not near(at(x, y)) and at(x, y) != border:
            if start is None: start = x
        else:
            if start is not None and x - start >= 20: runs.append((start, x - 1))
            start = None
    if start is not None: runs.append((start, x0 + run - 3))
    print(x0 + run - 1, y, " ".join("%d:%d" % r for r in runs))
elif what == "frame":
    # The selection frame (light blue over the canvas) below the bar: its
    # rows and columns are those holding a run of at least 30 frame pixels
    # (the rulers' short extent marks and small widgets have none).
    blue = lambda c: c[2] > 215 and c[0] < 150 and 140 < c[1] < 210
    mask = [[blue(at(x, y)) for x in range(w)] for y in range(h)]
    ys, xs = [], []
    for y in range(110, h - 60):
        run = 0
        for x in range(w):
            run = run + 1 if mask[y][x] else 0
            if run == 30:
                ys.append(y)
                break
    for x in range(w):
        run = 0
        for y in range(110, h - 60):
            run = run + 1 if mask[y][x] else 0
            if run == 30:
                xs.append(x)
                break
    print("none" if not xs or not ys else "%d %d %d %d" % (min(xs), min(ys), max(xs), max(ys)))
PYEOF
probe() { "$PY" "$WORK/probe.py" "$WORK/shot.ppm" "$@"; }

# Saved objects: count, then width / height of each object's outline.
cat >"$WORK/saved.py" <<'PYEOF'
import json, sys
doc = json.load(open(sys.argv[1]))
out = [str(len(doc["objects"]))]
for o in doc["objects"]:
    xs = [p[0] for s in o["segments"] for p in (s["p0"], s["p3"])]
    ys = [p[1] for s in o["segments"] for p in (s["p0"], s["p3"])]
    out.append("%.4f,%.4f" % (max(xs) - min(xs), max(ys) - min(ys)))
print(" ".join(out))
PYEOF

# save_and_read: Ctrl+S until the file is written again (its time stamp
# changes), or five tries; prints what saved.py reads from the file then.
save_and_read() {
  local before after _ __
  before="$(stat -c %y "$DESIGN")"
  for _ in 1 2 3 4 5; do
    xdotool windowfocus "$WID" 2>/dev/null || true
    sleep 0.5
    xdotool keydown ctrl; sleep 0.3; xdotool key s; sleep 0.3; xdotool keyup ctrl
    for __ in $(tries 30); do
      after="$(stat -c %y "$DESIGN")"
      [ "$after" != "$before" ] && break 2
      sleep 0.1
    done
  done
  sleep 0.2
  "$PY" "$WORK/saved.py" "$DESIGN"
}

# The bar with its buttons, the selected square with its frame.
BUTTONS=none
for _ in $(tries 60); do
  sleep 0.5
  shot
  BUTTONS="$(probe buttons)"
  [ "$BUTTONS" != none ] && [ "$(echo "$BUTTONS" | wc -w)" -ge 12 ] && [ "$(probe frame)" != none ] && break
done
[ "$BUTTONS" != none ] || fail "touch layout: no command bar"
read -r BAR_RIGHT BAR_Y RUNS <<<"$BUTTONS"
# shellcheck disable=SC2206
RUN=($RUNS)
[ "${#RUN[@]}" = 10 ] || fail "the bar shows ${#RUN[@]} buttons, want 10 (Undo to Fit): $RUNS"
LAST_END="${RUN[9]#*:}"
[ "$LAST_END" -lt "$BAR_RIGHT" ] || fail "the last button runs into the bar's edge ($LAST_END, bar ends at $BAR_RIGHT)"
# The buttons' pictures, each drawn by icon_match.py from its geometry at 18
# points and matched against its button (Finish shows only while a path is
# being drawn: command_bar.sh checks it); another button's picture matches
# worse.
icon_corr() {
  local r="${RUN[$1]}"
  "$PY" "$(dirname "$0")/lib/icon_match.py" "$WORK/shot.ppm" "$2" 18 "${r%:*}" $((BAR_Y - 16)) \
    "$((${r#*:} + 1))" $((BAR_Y + 16))
}
MATCHES=""
for pair in 0:undo 1:redo 2:delete 3:duplicate 4:copy 5:paste 6:select_all 7:deselect 8:keep_ratio 9:fit; do
  CORR="$(icon_corr "${pair%%:*}" "${pair#*:}")"
  MATCHES="$MATCHES ${pair#*:} $CORR"
  "$PY" -c "import sys; sys.exit(0 if float('$CORR') >= 0.8 else 1)" ||
    fail "button $((${pair%%:*} + 1)) shows no ${pair#*:} icon (best match $CORR)"
done
OTHER="$(icon_corr 3 fit)"
"$PY" -c "import sys; sys.exit(0 if float('$OTHER') < 0.8 else 1)" ||
  fail "the fit picture matches the Duplicate button as well ($OTHER): the check tells no icons apart"

centre_of() { local r="${RUN[$1]}"; echo $(((${r%:*} + ${r#*:}) / 2)); }

# Duplicate, the fourth button, then Ctrl+S; a tap a loaded machine missed
# (press and release within one slow frame) saves one object: tap again.
COUNT=1
for _ in 1 2 3; do
  click_at "$(centre_of 3)" "$BAR_Y"
  xdotool mousemove --window "$WID" 600 600
  sleep 1
  SAVED="$(save_and_read)"
  read -r COUNT _ <<<"$SAVED"
  [ "$COUNT" != 1 ] && break
done
[ "$COUNT" = 2 ] || fail "after Duplicate and Ctrl+S the file holds $COUNT objects, want 2 ($SAVED)"

# Keep ratio, the ninth button, then a drag of the frame's top-right corner
# 60 points right and 15 up.
click_at "$(centre_of 8)" "$BAR_Y"
xdotool mousemove --window "$WID" 600 600
sleep 1
FRAME=none
for _ in $(tries 20); do
  sleep 0.3
  shot
  FRAME="$(probe frame)"
  [ "$FRAME" != none ] && break
done
[ "$FRAME" != none ] || fail "no selection frame on the canvas"
read -r FX0 FY0 FX1 FY1 <<<"$FRAME"
CX=$((FX1 - 1)); CY=$((FY0 + 1))
xdotool mousemove --window "$WID" "$CX" "$CY"; sleep 0.4
xdotool mousedown 1; sleep 0.3
for k in 1 2 3 4 5 6; do
  xdotool mousemove --window "$WID" $((CX + 10 * k)) $((CY - 5 * k / 2)); sleep 0.15
done
sleep 0.3
xdotool mouseup 1; sleep 0.5
xdotool mousemove --window "$WID" 600 600
SAVED="$(save_and_read)"
"$PY" - "$SAVED" <<'PYEOF' || fail "with Keep ratio the drag did not keep the square's aspect: $SAVED"
import sys
parts = sys.argv[1].split()
sizes = [tuple(map(float, p.split(","))) for p in parts[1:]]
assert len(sizes) == 2, sizes
# One square is as it was (40 mm), the other was scaled and is still square.
scaled = [s for s in sizes if abs(s[0] - 40) > 2]
assert len(scaled) == 1, sizes
w, h = scaled[0]
assert abs(w / h - 1) <= 0.01, (w, h)
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: ten whole buttons with icons (matches:$MATCHES; fit on Duplicate $OTHER); Duplicate then Ctrl+S saved two objects; Keep ratio kept the square ($SAVED)"
