#!/usr/bin/env bash
# Starts the real editor with a three-object design given on the command
# line (Alpha red, Beta green, Gamma blue, three circles side by side), under
# a virtual X server with software OpenGL, and drives the side panel and the
# palette panel with the mouse:
#   - the bottom row of the Stitches list dragged to the top puts Gamma first;
#   - a click on Gamma's eye hides it: no blue thread is left on the canvas;
#   - with Alpha selected, the palette "Brand" chosen in the palette combo
#     box (two palette files in the per-user folder) and its first swatch
#     clicked, Alpha takes the swatch's colour and palette source;
#   - Ctrl+S writes the design in that order, with those changes, and a
#     close request on the saved design exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$WORK/designs" "$APPDATA/tolvane/palettes"
DESIGN="$WORK/designs/three.tlvds"

# Three copies of the fixture's first object, 30 mm apart.
"$PY" - "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN" <<'PYEOF'
import copy, json, sys
d = json.load(open(sys.argv[1]))
base = d["objects"][0]
objs = []
for k, (name, colour, dx) in enumerate([("Alpha", [220, 30, 30], -30.0), ("Beta", [30, 160, 40], 0.0),
                                        ("Gamma", [40, 60, 220], 30.0)]):
    o = copy.deepcopy(base)
    o.update(id=k + 1, name=name, thread_color=colour, thread_color_source=None)
    for path in [o] + list(o.get("extra_subpaths") or []):
        for s in path["segments"]:
            for p in ("p0", "p1", "p2", "p3"):
                s[p][0] += dx
    objs.append(o)
d["objects"] = objs
d["selected_idx"] = None
json.dump(d, open(sys.argv[2], "w"), separators=(",", ":"))
PYEOF
# "Amber" sorts first and is shown first; "Brand" is chosen in the combo box.
cat >"$APPDATA/tolvane/palettes/amber.json" <<'JEOF'
{"name":"Amber","colors":[{"id":1,"name":"Dusk","hex":"#102030"}]}
JEOF
cat >"$APPDATA/tolvane/palettes/brand.json" <<'JEOF'
{"name":"Brand","colors":[{"id":101,"name":"Sun","hex":"#FFC800"},{"id":102,"name":"Sky","hex":"#3080FF"}]}
JEOF

"$BIN" "$DESIGN" >"$WORK/app.log" 2>&1 &
APID=$!

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
for _ in $(tries 200); do
  [ "$(xdotool getwindowname "$WID")" = "three.tlvds — Tolvane" ] && break
  sleep 0.1
done
eval "$(xdotool getwindowgeometry --shell "$WID")"
WX=$X
WY=$Y
WW=$WIDTH

# The panel's layout in window points: 384 wide at the right edge, rows of
# 38 below the tab strip (under the 20-point menu bar); the palette panel's combo box and first swatch.
PANEL=$((WW - 384))
LABEL_X=$((PANEL + 110))
EYE_X=$((PANEL + 22))
ROW0=82
ROW2=$((ROW0 + 76))

# Counts the pixels of a colour family in the canvas area of a screenshot.
count_blue() {
  import -window root "$WORK/shot.png"
  convert "$WORK/shot.png" -crop "$((PANEL - 60))x480+$((WX + 60))+$((WY + 10))" +repage \
    -fx '(b > 0.55 && r < 0.45 && g < 0.5) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The stitches appear once generated (slower on a loaded machine).
BEFORE=0
for _ in $(tries 60); do
  BEFORE="$(count_blue)"
  [ "$BEFORE" -gt 50 ] && break
  sleep 1
done
[ "$BEFORE" -gt 50 ] || fail "no blue thread on the canvas at start ($BEFORE pixels)"
sleep 1

# Press and release in separate frames (a press and release within one
# frame would be invisible to the GUI).
press_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}

# Drag the bottom row (Gamma) to the top: press, move in steps (a drag starts
# after 6 points), release over the gap above the first row. The window has
# the keyboard focus, so the GUI follows the pointer while the button is held.
xdotool windowfocus "$WID" 2>/dev/null || true
sleep 0.3
xdotool mousemove $((WX + LABEL_X)) $((WY + ROW2))
sleep 0.5
xdotool mousedown 1
sleep 0.3
for dy in 4 10 20 40 60 80 90 96; do
  xdotool mousemove $((WX + LABEL_X)) $((WY + ROW2 - dy))
  sleep 0.15
done
sleep 0.3
xdotool mouseup 1
sleep 1
[ -n "${SIDE_PANEL_SHOTS:-}" ] && import -window root "$SIDE_PANEL_SHOTS/dragged.png"

# Gamma's eye (now the top row): its stitches leave the canvas.
press_at $((WX + EYE_X)) $((WY + ROW0))
for _ in $(tries 20); do
  AFTER="$(count_blue)"
  [ "$AFTER" -lt $((BEFORE / 10)) ] && break
  sleep 1
done
[ "$AFTER" -lt $((BEFORE / 10)) ] || fail "blue thread still shown after the eye click ($BEFORE -> $AFTER pixels)"

# Select Alpha (now the second row).
press_at $((WX + LABEL_X)) $((WY + ROW0 + 38))

# The palette combo box, then its second entry ("Brand"), then the first swatch.
COMBO_X=$((WX + 300))
COMBO_Y=$((WY + HEIGHT - 97))
press_at "$COMBO_X" "$COMBO_Y"
[ -n "${SIDE_PANEL_SHOTS:-}" ] && import -window root "$SIDE_PANEL_SHOTS/combo.png"
press_at "$COMBO_X" $((COMBO_Y + 44))
press_at $((WX + 80)) $((WY + HEIGHT - 56))
[ -n "${SIDE_PANEL_SHOTS:-}" ] && import -window root "$SIDE_PANEL_SHOTS/picked.png"

# Ctrl+S saves to the design's own path.
MTIME="$(stat -c %Y.%s "$DESIGN")"
cp "$DESIGN" "$WORK/before.tlvds"
saved=""
for _ in 1 2 3 4 5; do
  xdotool mousemove $((WX + 300)) $((WY + 300))
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.5
  xdotool keydown ctrl
  sleep 0.3
  xdotool key s
  sleep 0.3
  xdotool keyup ctrl
  for _ in $(tries 30); do
    cmp -s "$DESIGN" "$WORK/before.tlvds" || { saved=1; break; }
    sleep 0.1
  done
  [ -n "$saved" ] && break
done
[ -n "$saved" ] || fail "Ctrl+S did not write the design (mtime $MTIME)"

"$PY" - "$DESIGN" <<'PYEOF' || fail "the saved design is not as expected"
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["objects"]
names = [o["name"] for o in objs]
assert names == ["Gamma", "Alpha", "Beta"], names
gamma, alpha = objs[0], objs[1]
assert gamma["visible"] is False, gamma["visible"]
assert alpha["thread_color"] == [255, 200, 0], alpha["thread_color"]
src = alpha["thread_color_source"]
assert src is not None and src["id"] == 101 and src["name"] == "Sun" and src["palette"] == "Brand", src
assert objs[2]["thread_color"] == [30, 160, 40], objs[2]["thread_color"]
PYEOF

request_close "$WID"
expect_exit_zero
echo "PASS"
