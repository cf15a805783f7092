#!/usr/bin/env bash
# The decorative stitch windows in the real editor under a virtual X
# server. With nothing selected, Tools ▸ "Create decorative stitch…" and
# "Done" write MyStitch.tolvdeco into the per-user decoratives folder (the
# default figure, compact JSON byte for byte); Tools ▸ "Import decorative
# stitch…", MyStitch picked, "Import" and Ctrl+S (a scripted save dialog)
# write a design holding one Manual object named MyStitch with two stitch
# points. A close request then exits with 0. After a restart a triangle
# drawn with the pen and given the Decorative style offers MyStitch in the
# side panel's list; picking it puts the stitch into the saved design. Last,
# a stitch file handed over on the command line as X.TOLVDECO is installed
# as X.tolvdeco.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
# The user's own items only: the starter library would list before them.
use_program_without_starter_library
SAVED="$WORK/deco.tlvds"
answer_dialogs_with "$SAVED"
DECOS="$APPDATA/tolvane/decoratives"
STITCH="$DECOS/MyStitch.tolvdeco"

FAIL_FOLDERS=("$DECOS")

# The layout in window points (1280 x 720, the windows centred): the Tools
# menu and its two decorative rows; the creation window's Done button (and a
# point of its face left of the label); the import window's pattern
# drop-down and its first entry; its Import button once a pattern is shown
# (the window grows by the preview and centres again).
TOOLS=(252 9)
CREATE_ENTRY=(300 71)
IMPORT_ENTRY=(300 87)
DONE=(283 572)
DONE_FACE=(266 572)
PATTERN_COMBO=(560 358)
FIRST_ENTRY=(470 383)
IMPORT=(387 527)
IMPORT_FACE=(372 527)

# A button's face shows where the editor behind shows otherwise.
creation_shown() { button_face_at "${DONE_FACE[@]}"; }
import_ready() { button_face_at "${IMPORT_FACE[@]}"; }

start_editor
menu_entry_until "${TOOLS[@]}" "${CREATE_ENTRY[@]}" creation_shown ||
  fail "Tools ▸ Create decorative stitch… showed no creation window"
click_at "${DONE[@]}"
stitch_written() { [ -s "$STITCH" ]; }
poll 60 stitch_written || fail "Done wrote no MyStitch.tolvdeco (the folder holds: $(ls "$DECOS" 2>/dev/null | tr '\n' ' '))"
EXPECTED='{"name":"MyStitch","version":2,"points":[{"p":[0.0,0.0],"jump":false},{"p":[0.0,10.0],"jump":false}],"nodes":[{"p":[0.0,0.0],"h_in":null,"h_out":null,"jump":false},{"p":[0.0,10.0],"h_in":null,"h_out":null,"jump":false}]}'
[ "$(cat "$STITCH")" = "$EXPECTED" ] || fail "MyStitch.tolvdeco holds $(cat "$STITCH")"
[ "$(tail -c 1 "$STITCH")" = "}" ] || fail "MyStitch.tolvdeco ends in a line break"
KEYS="$(jq -c keys_unsorted "$STITCH")" || fail "MyStitch.tolvdeco is not JSON"
[ "$KEYS" = '["name","version","points","nodes"]' ] || fail "keys $KEYS"
closed() { shot; ! creation_shown; }
poll 40 closed || fail "the creation window stayed open after Done"

menu_entry_until "${TOOLS[@]}" "${IMPORT_ENTRY[@]}" button_face_at 428 397 ||
  fail "Tools ▸ Import decorative stitch… showed no import window"
picked=""
for _ in 1 2 3; do
  click_at "${PATTERN_COMBO[@]}"
  sleep 0.5
  click_at "${FIRST_ENTRY[@]}"
  xdotool mousemove --window "$WID" 640 700
  if poll 20 eval 'shot; import_ready'; then picked=1; break; fi
done
[ -n "$picked" ] || fail "picking MyStitch showed no Import button"
click_at "${IMPORT[@]}"
xdotool mousemove --window "$WID" 640 700
import_closed() { shot; ! import_ready; }
poll 40 import_closed || fail "the import window stayed open after Import"
sleep 1
save_until_written "$SAVED"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved design does not hold the imported stitch"
import json, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
o = objs[0]
assert o["name"] == "MyStitch", o["name"]
assert o["stitch_style"] == "Manual" or "Manual" in o["stitch_style"], o["stitch_style"]
assert len(o["manual_points"]) == 2, o["manual_points"]
PYEOF
request_close "$WID"
expect_exit_zero

# After the restart: a pen triangle made Decorative; the side panel (384
# points at the right edge) lists the library's MyStitch, first entry of the
# "Decorative pattern" list, which turns pink once picked.
start_editor
draw_triangle
PANEL=$((WIDTH - 384))
STYLE_CELL=($((PANEL + 22)) 199)
DECO_TILE=($((PANEL + 251)) 277)
DECO_ENTRY=($((PANEL + 140)) 387)
DECO_ROW=($((PANEL + 304)) 400)
# The side panel's background has the colour of a button's face.
panel_background() { button_face_at "$@"; }
# The list row: the panel's own colour where nothing is listed or picked.
entry_listed() { shot; [ "$(darkest "${DECO_ENTRY[@]}")" -lt 120 ]; }
entry_picked() { shot; ! panel_background "${DECO_ROW[@]}" && [ "$(darkest "${DECO_ENTRY[@]}")" -lt 120 ]; }
sleep 1
listed=""
for _ in 1 2 3 4 5; do
  click_at "${STYLE_CELL[@]}"
  click_at "${DECO_TILE[@]}"
  xdotool mousemove --window "$WID" 760 650
  if poll 10 entry_listed; then listed=1; break; fi
done
[ -n "$listed" ] || fail "the Decorative style's list shows no MyStitch"
picked=""
for _ in 1 2 3; do
  click_at "${DECO_ENTRY[@]}"
  xdotool mousemove --window "$WID" 760 650
  if poll 10 entry_picked; then picked=1; break; fi
done
[ -n "$picked" ] || fail "picking MyStitch in the side panel did not take"
rm -f "$SAVED"
save_until_written "$SAVED"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved design's style does not carry MyStitch"
import json, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 1, f"{len(objs)} objects"
d = objs[0]["stitch_style"]["Decorative"]
assert d["pattern_name"] == "MyStitch", d
assert [n["p"] for n in d["pattern"]] == [[0, 0], [0, 10]], d["pattern"]
PYEOF
request_close "$WID"
expect_exit_zero

# A stitch file handed over with an upper-case extension goes into the
# library under the lower-case one, which the library lists.
printf '%s' "$EXPECTED" | sed 's/MyStitch/Handed/' >"$WORK/X.TOLVDECO"
launch_editor "$WORK/X.TOLVDECO"
installed() { [ -s "$DECOS/X.tolvdeco" ]; }
poll 60 installed || fail "X.TOLVDECO was not installed as X.tolvdeco (the folder holds: $(ls "$DECOS" | tr '\n' ' '))"
[ ! -e "$DECOS/X.TOLVDECO" ] || fail "X.TOLVDECO was installed under its upper-case name"
# The notice (a message box: the zenity stand-in answers it) says so.
noticed() { grep -q "Installed decorative stitch" "$WORK/dialogs.log" 2>/dev/null; }
poll 60 noticed || fail "no notice of the installed stitch (asked: $(cat "$WORK/dialogs.log" 2>/dev/null))"
request_close "$WID"
expect_exit_zero
echo "ok: Done wrote MyStitch.tolvdeco byte for byte, Import placed a Manual MyStitch of two points in the saved design, the side panel put MyStitch into a Decorative style, and X.TOLVDECO went in as X.tolvdeco"
