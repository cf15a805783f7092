#!/usr/bin/env bash
# The tatami designer in the real editor under a virtual X server, with the
# per-user folder in a fresh temporary folder ($APPDATA):
#   - Tools ▸ "Design tatami pattern…" opens the designer on the brick
#     pattern; the name "T1" typed into its Name field and "Save pattern"
#     write T1.tolvtatami into the user's tatami folder (the brick's rows,
#     the four keys in the file's order) and show the green "Saved to …"
#     line with the path; a close request ends the editor with status 0;
#   - started again on a design whose square is a tatami fill, the fill's
#     tatami picker offers T1 (the last entry of its grid), and picking it
#     puts T1's rows into the design that Ctrl+S writes.
# $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_dialog_answers
PATTERN="$APPDATA/tolvane/tatami/T1.tolvtatami"

# The window's layout in window points (1280 x 720): the Tools menu and its
# "Design tatami pattern…" row; in the designer (centred, its row canvas
# taking the height the rest leaves), a point of the highlighted Move
# button, the Name field and "Save pattern"; the side panel's "Stitch
# style" section button, the tatami picker's grid toggle and, with the
# panel scrolled to its end, the picker's seventh grid cell.
TOOLS=(252 9)
TATAMI_ENTRY=(290 148)
MOVE_BUTTON=(100 62)
NAME_FIELD=(270 635)
SAVE_BUTTON=(402 637)
STYLE_SECTION=(920 202)
GRID_TOGGLE=(1246 580)
PANEL_POINT=(1100 450)
T1_CELL=(1111 258)

# A key held across frames: the toolkit misses a press and release that
# fall into one frame.
hold_key() {
  xdotool keydown "$1"
  sleep 0.12
  xdotool keyup "$1"
  sleep 0.08
}
pixel_at() {
  convert "$WORK/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 \
    -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:
}
designer_shown() {
  local r g b
  shot
  read -r r g b <<<"$(pixel_at "${MOVE_BUTTON[@]}")"
  [ "$r" -gt 235 ] && [ "$g" -gt 110 ] && [ "$g" -lt 160 ] && [ "$b" -lt 140 ]
}
# The green notice line under the save row: how many points wide it runs.
notice_width() {
  "$PY" - "$WORK/shot.png" "$X" "$Y" <<'PYEOF'
import subprocess, sys
shot, X, Y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = subprocess.run(["convert", shot, "-crop", f"1280x160+{X}+{Y + 560}", "+repage", "-depth", "8", "txt:-"],
                     capture_output=True, text=True, check=True).stdout
xs = []
for line in out.splitlines()[1:]:
    pos, rest = line.split(":", 1)
    r, g, b = (int(float(v)) for v in rest.strip().split(")")[0].strip("(").split(",")[:3])
    if abs(r - 120) <= 25 and abs(g - 200) <= 25 and abs(b - 120) <= 25 and g - r > 50:
        xs.append(int(pos.split(",")[0]))
print(max(xs) - min(xs) if len(xs) > 20 else 0)
PYEOF
}

start_editor

# Tools ▸ Design tatami pattern…; a click the GUI missed is repeated.
menu_entry_until "${TOOLS[@]}" "${TATAMI_ENTRY[@]}" designer_shown ||
  fail "Tools ▸ Design tatami pattern… showed no designer"
settle_window

# The name replaces "MyTatami" (erased from its end); Save pattern writes
# the file.
saved=""
for _ in 1 2 3; do
  click_at "${NAME_FIELD[@]}"
  hold_key End
  for _ in $(seq 12); do hold_key BackSpace; done
  xdotool type --delay 150 "T1"
  sleep 0.5
  click_at "${SAVE_BUTTON[@]}"
  for _ in $(tries 40); do
    [ -s "$PATTERN" ] && { saved=1; break; }
    sleep 0.25
  done
  [ -n "$saved" ] && break
done
[ -n "$saved" ] || fail "\"Save pattern\" wrote no T1.tolvtatami into the user's tatami folder"
[ -z "$(find "$APPDATA" -name '*.tolvtatami' ! -path "$PATTERN")" ] || fail "a pattern file was written elsewhere"
"$PY" - "$PATTERN" <<'PYEOF' || fail "T1.tolvtatami does not hold the named brick pattern"
import json, sys
d = json.load(open(sys.argv[1]))
assert list(d) == ["name", "version", "width", "rows"], list(d)
assert d == {"name": "T1", "version": 2, "width": 4.0, "rows": [[0.0], [2.0]]}, d
PYEOF
shown=""
for _ in $(tries 40); do
  shot
  [ "$(notice_width)" -gt 300 ] && { shown=1; break; }
  sleep 0.25
done
[ -n "$shown" ] || fail "no \"Saved to\" line with the path showed under the save row"

request_close "$WID"
expect_exit_zero

# A new run on a design with one tatami fill (a 40 mm square, parallel
# rows, no pattern), the square selected; it lies up and left of the point
# where the start-up check looks for the lit canvas.
"$PY" - "$WORK/square.tlvds" <<'PYEOF'
import json, sys
props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
pts = [[-60.0, 0.0], [-20.0, 0.0], [-20.0, 40.0], [-60.0, 40.0]]
segs = [{"p0": a, "p1": a, "p2": b, "p3": b} for a, b in zip(pts, pts[1:] + pts[:1])]
square = {
    "id": 1, "name": "Tatami square", "visible": True,
    "stitch_style": {"Fill": {"algorithm": {"Parallel": {"spacing_mm": 0.4, "angle_deg": 0.0, "stitch_mm": 3.0}},
                              "inset_mm": 0.0, "use_inset": False,
                              "underlay": {"contour": False, "tatami": False, "tatami_spacing_mm": 2.0,
                                           "tatami_angle_deg": 0.0, "inset_mm": 0.3}}},
    "segments": segs, "node_modes": ["Sharp"] * 4, "meta_nodes": [], "anchor_props": [props] * 4,
    "thread_color": [40, 70, 200], "thread_color_source": None, "closed": True, "fill_center": None,
    "start_point": None, "end_point": None, "extra_subpaths": [], "manual_points": [],
    "shape": None, "random_seed": 2654435769, "generator_id": None, "tie_override": None,
    "force_trim_after": False,
}
design = {
    "version": 35, "selected_idx": 0, "objects": [square], "references": [], "hoops": [],
    "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
    "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                          "repeats": 2},
                 "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False},
}
json.dump(design, open(sys.argv[1], "w"))
PYEOF
start_editor "$WORK/square.tlvds"
SAVED="$WORK/square.tlvds"
answer_dialogs_with "$SAVED"

picked_in() {
  "$PY" - "$1" <<'PYEOF'
import json, sys
d = json.load(open(sys.argv[1]))
p = d["objects"][0]["stitch_style"]["Fill"]["algorithm"]["Parallel"].get("pattern")
sys.exit(0 if p == {"name": "T1", "rows": [[0.0], [2.0]], "width": 4.0} else 1)
PYEOF
}
# The stitch style section, the picker's grid, the panel scrolled to its
# end and the T1 cell; Ctrl+S writes the design again. Tried again while a
# click may have been missed on a loaded machine.
picked=""
for _ in 1 2 3; do
  click_at "${STYLE_SECTION[@]}"
  settle_window
  click_at "${GRID_TOGGLE[@]}"
  settle_window
  xdotool mousemove --window "$WID" "${PANEL_POINT[@]}"
  for _ in $(tries 10); do
    xdotool click 5
    sleep 0.2
  done
  settle_window
  click_at "${T1_CELL[@]}"
  settle_window
  rm -f "$SAVED"
  save_until_written "$SAVED"
  if picked_in "$SAVED"; then picked=1; break; fi
done
[ -n "$picked" ] || fail "picking T1 in the fill's tatami picker did not put its rows into the saved design"

request_close "$WID"
expect_exit_zero
echo "PASS"
