#!/usr/bin/env bash
# Motifs in the real editor under a virtual X server: two triangles drawn
# with the pen, both selected (Ctrl+A), Tools ▸ "Create motif…", the name
# "Leaf" and "Save motif" write Leaf.tolvmotif into the per-user motifs
# folder (compact JSON, keys in file order, the two objects) and close the
# window. Tools ▸ "Import motif…" lists Leaf; choosing it and "Place on
# canvas" put "Leaf part 2" and "Leaf part 1" in front of the design, both
# selected; Ctrl+S (a scripted save dialog) writes them into the design
# file. A close request then exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
# The user's own items only: the starter library would list before them.
use_program_without_starter_library
SAVED="$WORK/leaf.tlvds"
answer_dialogs_with "$SAVED"
MOTIFS="$APPDATA/tolvane/motifs"
LEAF="$MOTIFS/Leaf.tolvmotif"

FAIL_FOLDERS=("$MOTIFS")

# The layout in window points (1280 x 720, the windows centred): the Tools
# menu and its "Create motif…" and "Import motif…" rows; in the creation
# window a point of its heading, the name field and "Save motif"; in the
# import window (one motif listed) a point of its heading, Leaf's entry and
# "Place on canvas"; the side panel's first, second and third layer rows.
TOOLS=(252 9)
CREATE_ENTRY=(275 108)
IMPORT_ENTRY=(273 125)
CREATE_HEADING=(380 47)
NAME_FIELD=(508 623)
SAVE=(398 676)
IMPORT_HEADING=(467 284)
LEAF_ENTRY=(590 385)
PLACE=(482 439)
ROW1=(1100 81)
ROW2=(1100 119)
ROW3=(1100 157)

# A window's heading is dark text where the design canvas is light.
create_shown() { shot; [ "$(darkest "${CREATE_HEADING[@]}")" -lt 80 ]; }
import_shown() { shot; [ "$(darkest "${IMPORT_HEADING[@]}")" -lt 80 ]; }
# A selected layer row is drawn in (252, 222, 211).
row_selected() { [ "$(rgb_at "$@")" = "252 222 211" ]; }

start_editor
pen_triangle 300 250
xdotool key Escape
pen_triangle 600 250
xdotool key Escape
both_selected() { shot; row_selected "${ROW1[@]}" && row_selected "${ROW2[@]}"; }
selected=""
for _ in 1 2 3; do
  hold_ctrl_key a
  if poll 20 both_selected; then selected=1; break; fi
done
[ -n "$selected" ] || fail "Ctrl+A did not select the two triangles"

menu_entry_until "${TOOLS[@]}" "${CREATE_ENTRY[@]}" create_shown ||
  fail "Tools ▸ Create motif… showed no window"
click_at "${NAME_FIELD[@]}"
xdotool type --delay 150 Leaf
sleep 0.5
click_at "${SAVE[@]}"
leaf_written() { [ -s "$LEAF" ]; }
poll 60 leaf_written || fail "Save motif wrote no Leaf.tolvmotif (the folder holds: $(ls "$MOTIFS" 2>/dev/null | tr '\n' ' '))"
create_closed() { ! create_shown; }
poll 40 create_closed || fail "the creation window stayed open after Save motif"
[ "$(ls "$MOTIFS")" = Leaf.tolvmotif ] || fail "the motifs folder holds more than Leaf: $(ls "$MOTIFS")"
KEYS="$(jq -c keys_unsorted "$LEAF")" || fail "Leaf.tolvmotif is not JSON"
[ "$KEYS" = '["name","version","length_mm","width_mm","objects"]' ] || fail "keys $KEYS"
"$PY" - "$LEAF" <<'PYEOF' || fail "Leaf.tolvmotif does not hold the two triangles"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
assert "\n" not in text, "not compact"
m = json.loads(text)
assert m["name"] == "Leaf" and m["version"] == 1, m["name"]
assert len(m["objects"]) == 2, len(m["objects"])
assert m["length_mm"] > 0 and m["width_mm"] > 0, (m["length_mm"], m["width_mm"])
PYEOF

menu_entry_until "${TOOLS[@]}" "${IMPORT_ENTRY[@]}" import_shown ||
  fail "Tools ▸ Import motif… showed no window"
click_at "${LEAF_ENTRY[@]}"
click_at "${PLACE[@]}"
xdotool mousemove --window "$WID" 640 700
import_closed() { ! import_shown; }
poll 40 import_closed || fail "the import window stayed open after Place on canvas"
placed_selected() { shot; row_selected "${ROW1[@]}" && row_selected "${ROW2[@]}" && ! row_selected "${ROW3[@]}"; }
poll 40 placed_selected || fail "the placed objects are not the selection (rows: $(rgb_at "${ROW1[@]}"), $(rgb_at "${ROW2[@]}"), $(rgb_at "${ROW3[@]}"))"

save_until_written "$SAVED"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved design does not hold the placed motif"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
names = [o["name"] for o in d["objects"]]
assert names[:2] == ["Leaf part 2", "Leaf part 1"], names
assert len(names) == 4, names
ids = [o["id"] for o in d["objects"]]
assert len(set(ids)) == 4, ids
assert d["selected_idx"] == 0, d["selected_idx"]
PYEOF
request_close "$WID"
expect_exit_zero
echo "motif window: ok"
