#!/usr/bin/env bash
# The pixel-art generator in the real editor under a virtual X server:
# Tools ▸ "Generate pixel art…" opens the window on its start page; an 8 × 8
# "New canvas" is drawn on with the pencil from corner to corner; Ctrl+Z
# takes the stroke away and it is drawn again; "Next" and "Generate" sew it
# as 8 satin squares, and Ctrl+S (a scripted save dialog) writes them with
# one generator entry. Selecting one of them offers "Edit pixel art…",
# which reopens the window at the Stitch step; "Update" rebuilds the part
# in place: 8 new squares under the same generator id. A close request then
# exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
SAVED="$WORK/pixel.tlvds"
answer_dialogs_with "$SAVED"
start_editor

# Window points (1280 x 720, the window centred): the Tools menu and its
# "Generate pixel art…" row (below "Generate QR code…"); the start page's
# size fields and "New canvas"; the centre of cell (0, 0) of the fitted
# 8 × 8 grid and the step from one cell to the next; the bottom row's
# "Next" (Draw step) and "Generate"/"Update" (Stitch step); the first row
# of the Stitches list and the Object section's generator button.
TOOLS=(252 9)
PIXEL_ENTRY=(290 201)
WIDTH_FIELD=(530 270)
HEIGHT_FIELD=(623 270)
NEW_CANVAS=(709 272)
CELL0=(241 122)
STEP=66
NEXT=(1155 676)
GENERATE=(1145 676)
FIRST_ROW=(1100 81)
EDIT_BUTTON=(1100 638)

# grey_at <x> <y>: the luminance of one window pixel of the last shot.
grey_at() {
  convert "$WORK/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -colorspace gray -depth 8 \
    -format '%[fx:int(255*mean+.5)]' info:
}
# cell <i> <j>: the window point at the centre of cell (column i, row j).
cell() { echo $((CELL0[0] + STEP * $1)) $((CELL0[1] + STEP * $2)); }
diagonal_is() {
  local want="$1" i g
  for i in 0 3 7; do
    g="$(grey_at $(cell "$i" "$i"))"
    if [ "$want" = black ]; then [ "$g" -lt 40 ] || return 1; else [ "$g" -gt 150 ] || return 1; fi
  done
}
# The 8 × 8 canvas: light and dark checker cells where 8 × 8 puts them (a
# 32 × 32 grid puts other cells there).
blank_8x8() {
  [ "$(grey_at $(cell 0 0))" -gt 215 ] && [ "$(grey_at $(cell 1 0))" -lt 212 ] &&
    [ "$(grey_at $(cell 1 0))" -gt 190 ] && [ "$(grey_at $(cell 1 1))" -gt 215 ]
}
start_page_shown() { [ "$(darkest 629 251)" -lt 100 ]; }
# The Stitch step: its "Result" tab is the highlighted one at the top left
# of the canvas, and the result shows the black diagonal.
stitch_step_shown() { [ "$(grey_at 40 87)" -lt 200 ] && [ "$(grey_at $(cell 3 3 | awk '{print $1, $2 + 26}'))" -lt 40 ]; }
# The window is gone: the side panel's tab row beside the window is no
# longer dimmed by the window's backdrop.
window_closed() { [ "$(grey_at 1270 41)" -gt 215 ]; }

# type_into <x> <y> <text>: a click on a drag field types into it.
type_into() {
  click_at "$1" "$2"
  xdotool key ctrl+a
  xdotool type "$3"
  xdotool key Return
  sleep 0.3
}
pencil_diagonal() {
  xdotool mousemove --window "$WID" $(cell 0 0)
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  local i
  for i in 1 2 3 4 5 6 7; do
    xdotool mousemove --window "$WID" $(cell "$i" "$i")
    sleep 0.2
  done
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
}
count_in() {
  "$PY" - "$1" <<'PYEOF'
import json, sys
d = json.load(open(sys.argv[1]))
gens = d.get("generators", [])
names = {o["name"] for o in d["objects"]}
named = names == {f"PX r{i} c{i}" for i in range(8)} and len(gens) == 1 and \
    "PixelArt" in gens[0]["source"] and all(o.get("generator_id") == gens[0]["id"] for o in d["objects"])
print(len(d["objects"]), len(gens), int(named))
PYEOF
}

# Tools ▸ Generate pixel art…; a click the GUI missed is repeated.
menu_entry_until "${TOOLS[@]}" "${PIXEL_ENTRY[@]}" start_page_shown ||
  fail "Tools ▸ Generate pixel art… showed no start page"

type_into "${WIDTH_FIELD[@]}" 8
type_into "${HEIGHT_FIELD[@]}" 8
click_at "${NEW_CANVAS[@]}"
wait_for_shot "\"New canvas\" showed no 8 × 8 canvas" blank_8x8

pencil_diagonal
wait_for_shot "the pencil drew no diagonal" diagonal_is black
xdotool mousemove --window "$WID" 800 20
hold_ctrl_key z
wait_for_shot "Ctrl+Z left the stroke" diagonal_is light
pencil_diagonal
wait_for_shot "the second stroke drew no diagonal" diagonal_is black

click_at "${NEXT[@]}"
wait_for_shot "\"Next\" showed no Stitch step" stitch_step_shown
click_at "${GENERATE[@]}"
wait_for_shot "\"Generate\" did not close the window" window_closed
save_until_written "$SAVED"
cp "$SAVED" "$WORK/first.tlvds"
read -r OBJECTS GENERATORS NAMED <<<"$(count_in "$WORK/first.tlvds")"
[ "$OBJECTS" = 8 ] || fail "$OBJECTS objects after Generate, not 8"
[ "$GENERATORS" = 1 ] || fail "$GENERATORS generator entries after Generate, not 1"
[ "$NAMED" = 1 ] || fail "the objects are not PX r0 c0 … PX r7 c7 of the one PixelArt generator"

# Select the front object: the Object section shows the generator button.
select_generated_object "${FIRST_ROW[@]}" "${EDIT_BUTTON[@]}" ||
  fail "selecting a generated object showed no \"Edit pixel art…\" button"
click_until "${EDIT_BUTTON[@]}" stitch_step_shown ||
  fail "\"Edit pixel art…\" reopened no window at the Stitch step"
click_at "${GENERATE[@]}"
wait_for_shot "\"Update\" did not close the window" window_closed

rm -f "$SAVED"
save_until_written "$SAVED"
"$PY" - "$WORK/first.tlvds" "$SAVED" <<'PYEOF' || fail "the updated design differs from what Update should make"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
def check(ok, what):
    if not ok:
        print("FAIL:", what)
        sys.exit(1)
check(len(after["objects"]) == 8, f'{len(after["objects"])} objects after Update, not 8')
check(len(after["generators"]) == 1, "one generator entry after Update")
gb, ga = before["generators"][0], after["generators"][0]
check(gb["id"] == ga["id"], "Update keeps the generator id")
check(gb["source"] == ga["source"], "the saved picture and settings stay")
check({o["name"] for o in after["objects"]} == {f"PX r{i} c{i}" for i in range(8)}, "one object per drawn cell")
check(all(o.get("generator_id") == ga["id"] for o in after["objects"]), "every object names the generator")
check(not ({o["id"] for o in before["objects"]} & {o["id"] for o in after["objects"]}), "the objects are new")
PYEOF

request_close "$WID"
expect_exit_zero
echo "PASS"
