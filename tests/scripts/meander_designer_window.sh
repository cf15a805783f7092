#!/usr/bin/env bash
# The meander designer in the real editor under a virtual X server: Tools ▸
# "Design meander pattern…" opens it, "Start from" ▸ "Zigzag 4 mm" loads the
# built-in tile, the name "Zed" and "Save" write Zed.tolvmeander into the
# per-user meanders folder (compact JSON, keys in file order, the zigzag's
# nodes) and close the window; a close request then exits with 0. After a
# restart a triangle drawn with the pen and turned into a meander fill
# offers Zed in its picker; picking it and Ctrl+S (a scripted save dialog)
# write a design whose fill carries the tile.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
SAVED="$WORK/zed.tlvds"
answer_dialogs_with "$SAVED"
TILE="$APPDATA/tolvane/meanders/Zed.tolvmeander"

FAIL_FOLDERS=("$APPDATA/tolvane/meanders")

# The layout in window points (1280 x 720, the designer centred): the Tools
# menu and its "Design meander pattern…" row; the designer's "Start from"
# drop-down and its sixth entry (after "A straight line"); the apex node of
# the zigzag on the node canvas (a bare spot of the canvas before); the name
# field; a point of the Save button left of its label.
TOOLS=(252 9)
DESIGNER_ENTRY=(300 163)
START_COMBO=(350 94)
ZIGZAG_ENTRY=(260 207)
ZIGZAG_APEX=(486 273)
NAME_FIELD=(300 597)
SAVE=(183 652)
SAVE_EDGE=(166 652)

# The designer shows: its Save button's face colour (245, 239, 230) where the
# dimmed editor shows otherwise.
designer_shown() { shot && button_face_at "${SAVE_EDGE[@]}"; }
zigzag_loaded() { shot; [ "$(darkest "${ZIGZAG_APEX[@]}")" -lt 100 ]; }

start_editor
menu_entry_until "${TOOLS[@]}" "${DESIGNER_ENTRY[@]}" designer_shown ||
  fail "Tools ▸ Design meander pattern… showed no designer"
shot
[ "$(darkest "${ZIGZAG_APEX[@]}")" -ge 100 ] || fail "the canvas shows a node at the zigzag's apex before the zigzag was chosen"

loaded=""
for _ in 1 2 3; do
  click_at "${START_COMBO[@]}"
  sleep 0.5
  click_at "${ZIGZAG_ENTRY[@]}"
  xdotool mousemove --window "$WID" 640 700
  if poll 20 zigzag_loaded; then loaded=1; break; fi
done
[ -n "$loaded" ] || fail "Start from ▸ Zigzag 4 mm did not load the zigzag"

# A click in the name field selects the whole name; the typed name replaces it.
click_at "${NAME_FIELD[@]}"
xdotool type --delay 150 Zed
sleep 0.5
click_at "${SAVE[@]}"
tile_written() { [ -s "$TILE" ]; }
poll 60 tile_written || fail "Save wrote no Zed.tolvmeander (the folder holds: $(ls "$APPDATA/tolvane/meanders" 2>/dev/null | tr '\n' ' '))"
closed() { ! designer_shown; }
poll 40 closed || fail "the designer stayed open after Save"
ls "$APPDATA/tolvane/meanders" | grep -qvx 'Zed.tolvmeander' && fail "the meanders folder holds more than Zed: $(ls "$APPDATA/tolvane/meanders")"
KEYS="$(jq -c keys_unsorted "$TILE")" || fail "Zed.tolvmeander is not JSON"
[ "$KEYS" = '["name","version","nodes","row_pitch_mm","row_shift","flip_alternate"]' ] || fail "keys $KEYS"
"$PY" - "$TILE" <<'PYEOF' || fail "Zed.tolvmeander does not hold the zigzag"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
assert "\n" not in text and ": " not in text, "not compact"
t = json.loads(text)
assert t["name"] == "Zed", t["name"]
assert [n["p"] for n in t["nodes"]] == [[0, 0], [2, 2], [4, 0]], t["nodes"]
assert all(n["h_in"] is None and n["h_out"] is None and n["jump"] is False for n in t["nodes"]), t["nodes"]
assert t["row_pitch_mm"] == 2.5 and t["row_shift"] == 0 and t["flip_alternate"] is False, t
PYEOF
request_close "$WID"
expect_exit_zero

# After the restart: a triangle drawn with the pen, made a meander fill.
start_editor
draw_triangle
# The side panel (384 points at the right edge): the "Stitch style" cell,
# the Fill kind tile, the Meander fill tile, the picker's list and grid
# buttons (below the designer's buttons) and, in the grid of four swatches a
# row, the eighth entry: the stipple and the six built-in tiles come first,
# the user's Zed last.
PANEL=$((WIDTH - 384))
STYLE_CELL=($((PANEL + 22)) 199)
FILL_TILE=($((PANEL + 83)) 277)
MEANDER_TILE=($((PANEL + 246)) 432)
LIST_BUTTON=($((PANEL + 327)) 539)
GRID_BUTTON=($((PANEL + 350)) 539)
EIGHTH=($((PANEL + 282)) 662)
tile_label_shown() { shot; [ "$(darkest "${FILL_TILE[0]}" $((FILL_TILE[1] + 22)))" -lt 120 ]; }
# The picker's header: its list button, dark while the list view is on.
picker_shown() { shot; [ "$(darkest "${LIST_BUTTON[@]}")" -lt 120 ]; }
eighth_swatch_shown() { shot; [ "$(darkest "${EIGHTH[@]}")" -lt 120 ]; }
step() {
  local what="$1" check="$2" _
  shift 2
  for _ in 1 2 3 4 5; do
    click_at "$@"
    xdotool mousemove --window "$WID" 760 650
    poll 10 "$check" && return 0
  done
  fail "$what"
}
sleep 1
step "no Stitch style section in the side panel" tile_label_shown "${STYLE_CELL[@]}"
click_at "${FILL_TILE[@]}"
xdotool mousemove --window "$WID" 760 650
step "the Meander tile showed no meander picker" picker_shown "${MEANDER_TILE[@]}"
step "the meander picker shows no eighth swatch in its grid" eighth_swatch_shown "${GRID_BUTTON[@]}"
click_at "${EIGHTH[@]}"
xdotool mousemove --window "$WID" 760 650
sleep 1
save_until_written "$SAVED"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved design's fill does not carry Zed"
import json, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
m = objs[0]["stitch_style"]["Fill"]["algorithm"]["Meander"]
p = m["pattern"]
assert p is not None and p["name"] == "Zed", p
assert [n["p"] for n in p["nodes"]] == [[0, 0], [2, 2], [4, 0]], p["nodes"]
PYEOF
request_close "$WID"
expect_exit_zero
echo "ok: the designer saved Zed.tolvmeander with the zigzag, and after a restart the meander picker put Zed into the design"
