#!/usr/bin/env bash
# The sewing order the user set survives a save, a reopen and a crash
# recovery, in the real editor under a virtual X server. The design: a text
# box "Hello World" in the starter font Simplex Satin and three drawn fills
# (green, black, orange), the lettering at the top of the Stitches list, as
# a new text box is laid out. The lettering's row is clicked and the list's
# down button moves it to the bottom of the list (sewn first); File ▸ Save
# As… and File ▸ Export ▸ DST… follow. The editor started again with the saved file on its command
# line exports the same stitch records, counts the design as unchanged (a
# close request ends it at once, status 0) and Ctrl+S writes the same bytes.
# Then the same move is made in the design as it was first opened and left
# unsaved; once the recovery copy is there the editor is killed (SIGKILL),
# and the next start's Restore gives the same records and, with Ctrl+S, the
# same bytes. In the exports the lettering's block comes first, then green,
# black and orange.
# $1 = the tolvane binary (the DST decoder is built in the same tree), $2 =
# the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"
FONT="$(cd "$(dirname "$1")" && pwd)/assets/fonts/simplex/Simplex Satin.tolvfont"

source "$(dirname "$0")/lib/virtual_display.sh"
find_records_tool
[ -s "$FONT" ] || { echo "missing $FONT"; exit 1; }
prepare_editor_run
use_dialog_answers
mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/lettering.tlvds"
SAVED="$WORK/designs/saved.tlvds"

# The design: three 20 mm squares side by side, the text box in blue some
# 30 mm above them. The fills are listed orange, black, green (green at the
# back, sewn first of them); the font is embedded under its own path.
"$PY" - "$DESIGN" "$FONT" <<'PYEOF'
import json, sys
props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
def square(oid, name, x, colour):
    corners = [(x, 0.0), (x + 20.0, 0.0), (x + 20.0, 20.0), (x, 20.0)]
    segs = []
    for i in range(4):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 4]
        segs.append({"p0": [ax, ay], "p1": [ax + (bx - ax) / 3, ay + (by - ay) / 3],
                     "p2": [ax + 2 * (bx - ax) / 3, ay + 2 * (by - ay) / 3], "p3": [bx, by]})
    return {
        "id": oid, "name": name, "visible": True,
        "stitch_style": {"Fill": {"algorithm": {"Parallel": {"spacing_mm": 0.4, "angle_deg": 45.0, "stitch_mm": 3.0}},
                                  "inset_mm": 0.0, "use_inset": False,
                                  "underlay": {"contour": False, "tatami": False, "tatami_spacing_mm": 2.0,
                                               "tatami_angle_deg": 0.0, "inset_mm": 0.3}}},
        "segments": segs, "node_modes": ["Sharp"] * 4, "meta_nodes": [], "anchor_props": [props] * 4,
        "thread_color": colour, "thread_color_source": None, "closed": True, "fill_center": None,
        "start_point": None, "end_point": None, "extra_subpaths": [], "manual_points": [],
        "shape": None, "random_seed": 2654435769, "generator_id": None, "tie_override": None,
        "force_trim_after": False,
    }
font = json.load(open(sys.argv[2], encoding="utf-8"))
design = {
    "version": 35, "selected_idx": None,
    "objects": [square(3, "Orange", 20.0, [240, 130, 20]), square(2, "Black", -10.0, [0, 0, 0]),
                square(1, "Green", -40.0, [30, 160, 60])],
    "references": [], "hoops": [], "branch_groups": [],
    "text_boxes": [{"id": 10, "rect_origin": [-40.0, -40.0], "rect_size": [90.0, 25.0], "text": "Hello World",
                    "font": {"Custom": sys.argv[2]}, "size_mm": 10.0, "thread_color": [40, 60, 200],
                    "use_font_colors": False}],
    "embedded_fonts": [{"ref_path": sys.argv[2], "font": font}], "generators": [],
    "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                          "repeats": 2},
                 "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False},
}
json.dump(design, open(sys.argv[1], "w"))
PYEOF
cp "$DESIGN" "$WORK/as_made.tlvds"

# records <file.dst> <out.txt>: the file's records as text.
records() {
  "$RECORDS_TOOL" "$1" "$2" >"$WORK/decode.log" 2>&1 || {
    cat "$WORK/decode.log"
    fail "the DST decoder refused $1"
  }
}

# The Stitches list (the side panel's right 384 points of the 1280 x 720
# window): its first and fourth rows, and the button below the list that
# moves the selected object one place down (towards the back).
FIRST_ROW=81
FOURTH_ROW=195
DOWN_BUTTON=945
DOWN_Y=231
# row_selected <y>: whether the list row at window row y shows the
# selection's tint (a light salmon, where other rows are the panel's cream).
row_selected() {
  local r g b
  read -r r g b <<<"$(rgb_at $((WIDTH - 100)) "$1")"
  [ "$r" -ge 245 ] && [ "$g" -le 232 ] && [ "$b" -le 225 ]
}
# move_lettering_to_bottom: clicks the first row (the lettering) until it
# shows selected, then the down button until the lettering's row is the
# fourth, the last (a click may be missed on a loaded machine, so each is
# followed by a look). The selection puts the keyboard into the box's Text
# field, so the End key would go there.
move_lettering_to_bottom() {
  local _ __
  settle_window
  click_until $((WIDTH - 180)) "$FIRST_ROW" row_selected "$FIRST_ROW" ||
    fail "clicking the lettering's row did not select it"
  for _ in 1 2 3 4 5 6; do
    click_at "$DOWN_BUTTON" "$DOWN_Y"
    xdotool mousemove --window "$WID" $((WIDTH / 2)) $((HEIGHT - 120))
    for __ in $(tries 4); do
      sleep 0.25
      shot
      row_selected "$FOURTH_ROW" && return 0
    done
  done
  fail "the down button did not move the lettering to the bottom of the list"
}

# The colour blocks of a records file, checked for the order the user set:
# the lettering (30 mm above the fills) first, then green, black, orange
# (left to right).
check_order() {
  "$PY" - "$1" <<'PYEOF' || fail "$1 is not sewn lettering first, then green, black, orange"
import sys
blocks, cur = [], []
for line in open(sys.argv[1]):
    k, x, y = line.split()
    if k == "C":
        blocks.append(cur)
        cur = []
    elif k == "S":
        cur.append((int(x) / 10.0, int(y) / 10.0))
blocks.append(cur)
blocks = [b for b in blocks if b]
assert len(blocks) == 4, f"{len(blocks)} colour blocks"
mid = [(sum(p[0] for p in b) / len(b), sum(p[1] for p in b) / len(b)) for b in blocks]
print("block centres", ", ".join(f"({x:.1f}, {y:.1f})" for x, y in mid))
fills = mid[1:]
assert all(abs(mid[0][1] - f[1]) > 20 for f in fills), "the first block is not the lettering"
assert fills[0][0] < fills[1][0] < fills[2][0], "the fills are not sewn green, black, orange"
PYEOF
}

# close_unchanged: a close request ends the editor without asking about
# unsaved work.
close_unchanged() {
  request_close "$WID"
  for _ in $(tries 100); do
    kill -0 "$APID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$APID" 2>/dev/null; then
    shot
    dialog_buttons >/dev/null && fail "closing asked about unsaved work: the design counted as changed"
  fi
  expect_exit_zero
}

# save_again_to <file>: Ctrl+S (the design's own file) until it is written
# again, the file removed first.
save_again_to() {
  rm -f "$1"
  save_until test -s "$1" || fail "Ctrl+S wrote no $1"
}

# 1. Open, move the lettering, Save As, export.
start_editor "$DESIGN"
move_lettering_to_bottom
printf '%s\n' "$SAVED" >"$ANSWER"
for _ in 1 2 3; do
  save_as_keys
  for __ in $(tries 50); do
    [ -s "$SAVED" ] && break
    sleep 0.1
  done
  [ -s "$SAVED" ] && break
done
[ -s "$SAVED" ] || fail "File ▸ Save As… wrote no file"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved text box does not keep the lettering's place"
import json, sys
d = json.load(open(sys.argv[1]))
box = d["text_boxes"][0]
assert list(box)[-1] == "lettering_index", f"keys {list(box)}"
assert box["lettering_index"] == 3, f"lettering_index {box['lettering_index']}"
PYEOF
export_dst "$WORK/moved.dst"
records "$WORK/moved.dst" "$WORK/moved.txt"
check_order "$WORK/moved.txt"
cp "$SAVED" "$WORK/saved_copy.tlvds"
request_close "$WID"
expect_exit_zero

# 2. Reopened from the command line: the same records, unchanged, the same bytes.
start_editor "$SAVED"
export_dst "$WORK/reopened.dst"
records "$WORK/reopened.dst" "$WORK/reopened.txt"
cmp -s "$WORK/moved.txt" "$WORK/reopened.txt" || {
  diff "$WORK/moved.txt" "$WORK/reopened.txt" | head -20
  fail "the reopened design exports other stitch records"
}
close_unchanged
start_editor "$SAVED"
save_again_to "$SAVED"
cmp -s "$SAVED" "$WORK/saved_copy.tlvds" || fail "the reopened design saves other bytes"
request_close "$WID"
expect_exit_zero

# 3. The same move left unsaved, the editor killed after the autosave.
cp "$WORK/as_made.tlvds" "$DESIGN"
launch_editor "$DESIGN"
wait_for_canvas
move_lettering_to_bottom
# The move takes several presses of the down button; on a busy machine a
# recovery copy can be written between two of them. The editor writes a new
# copy at its next 30 s tick once the design has changed again, so the wait
# is for a copy of the finished move, not for the first copy.
copy=""
for _ in $(tries 900); do
  copy="$(recovery_copies | head -n1)"
  if [ -n "$copy" ] && [ -s "${copy%.tlvds}.meta.json" ]; then
    cp "$copy" "$WORK/kept.tlvds" 2>/dev/null || true
    cmp -s "$WORK/kept.tlvds" "$WORK/saved_copy.tlvds" && break
  fi
  sleep 0.1
done
[ -n "$copy" ] || fail "no recovery copy appeared after the move"
kill -9 "$APID"
wait "$APID" 2>/dev/null || true
APID=""
cmp -s "$WORK/kept.tlvds" "$WORK/saved_copy.tlvds" || fail "the recovery copy is not the design as saved"

launch_editor
wait_for_dialog 2 || fail "the next start did not offer the recovery copy"
press_button 1  # Restore
wait_until_no_dialog "\"Recover unsaved work?\""
export_dst "$WORK/restored.dst"
records "$WORK/restored.dst" "$WORK/restored.txt"
cmp -s "$WORK/moved.txt" "$WORK/restored.txt" || {
  diff "$WORK/moved.txt" "$WORK/restored.txt" | head -20
  fail "the restored design exports other stitch records"
}
save_again_to "$DESIGN"
cmp -s "$DESIGN" "$WORK/kept.tlvds" || fail "the restored design saves other bytes than its recovery copy"
request_close "$WID"
expect_exit_zero
echo "ok: the lettering stays first in the sewing order through save, reopen and recovery"
