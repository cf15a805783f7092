#!/usr/bin/env bash
# The stitch-font library in the real editor under a virtual X server.
# A design embedding a stitch font "Probe" (one glyph "a") that the per-user
# fonts folder lacks is opened from the command line: "Fonts in this design"
# shows; "Save to my fonts" writes fonts/Probe.tolvfont with a random
# (version 4) identity and the dialog goes. Tools ▸ "Import glyph…", the font
# Probe, the glyph "a" and "Import" place the glyph's object on the canvas,
# in front, and Ctrl+S writes it into the opened design as "a glyph 1". A
# close request then exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/glyph_dialog.sh"
prepare_editor_run
# The user's own items only: the starter library would list before them.
use_program_without_starter_library
require_tools uuidparse
DESIGN="$WORK/probe.tlvds"
FONTS="$APPDATA/tolvane/fonts"
# The design: the rose fixture's first object as glyph "a" of "Probe", which
# a text box refers to under a path that does not exist.
"$PY" - "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN" <<'PYEOF'
import json, sys
d = json.load(open(sys.argv[1]))
piece = d["objects"][0]
ref = "/nowhere/Probe.tolvfont"
d["objects"] = [piece]
d["selected_idx"] = None
d["text_boxes"] = [{"id": 900, "rect_origin": [40.0, 0.0], "rect_size": [30.0, 20.0], "text": "a",
                    "font": {"Custom": ref}, "size_mm": 10.0}]
d["embedded_fonts"] = [{"ref_path": ref, "font": {
    "name": "Probe", "em_mm": 10.0, "version": 2, "id": None, "license": None,
    "glyphs": [{"character": "a", "objects": [piece], "left_bound": 0.0, "right_bound": 24.0,
                "baseline_y": 0.0, "connector_in": None, "connector_out": None}]}}]
json.dump(d, open(sys.argv[2], "w"))
PYEOF
cp "$DESIGN" "$WORK/original.tlvds"
use_refusing_dialogs
launch_editor "$DESIGN"

# "Fonts in this design": its row "Save to my fonts", "Keep in file only".
wait_for_dialog 2 || fail "opening the design showed no \"Fonts in this design\" dialog"
[ ! -e "$FONTS/Probe.tolvfont" ] || fail "the font was saved before anyone asked"
written=""
for _ in 1 2 3; do
  press_button 1
  for _ in $(tries 40); do
    [ -s "$FONTS/Probe.tolvfont" ] && { written=1; break; }
    sleep 0.25
  done
  [ -n "$written" ] && break
  shot
  wait_for_dialog 2 || break
done
[ -n "$written" ] || fail "\"Save to my fonts\" wrote no $FONTS/Probe.tolvfont"
wait_until_no_dialog "\"Fonts in this design\""
ID="$("$PY" -c 'import json,sys; f=json.load(open(sys.argv[1])); print(f["name"], f["id"], len(f["glyphs"]))' \
  "$FONTS/Probe.tolvfont")"
read -r NAME UUID GLYPHS <<<"$ID"
[ "$NAME" = Probe ] && [ "$GLYPHS" = 1 ] || fail "the saved font is \"$NAME\" with $GLYPHS glyphs"
uuidparse -n -o TYPE "$UUID" | grep -qx random || fail "the saved identity $UUID is not a random UUID"

# Tools ▸ "Import glyph…" (the second entry); a click the GUI missed is
# repeated.
TOOLS=(252 9)
IMPORT_ENTRY=(290 49)
menu_entry_until "${TOOLS[@]}" "${IMPORT_ENTRY[@]}" dialog_found || fail "Tools ▸ Import glyph… showed no dialog"

import_first_glyph

# Ctrl+S writes the opened design itself.
save_until file_differs "$DESIGN" "$WORK/original.tlvds" || fail "Ctrl+S did not write the design"
"$PY" - "$DESIGN" "$WORK/original.tlvds" <<'PYEOF' || fail "the saved design does not hold the imported glyph"
import json, sys
saved, design = (json.load(open(p)) for p in sys.argv[1:3])
glyph = design["embedded_fonts"][0]["font"]["glyphs"][0]["objects"][0]
placed = [o for o in saved["objects"] if o["name"] == "a glyph 1"]
if len(placed) != 1:
    print("FAIL: objects", [o["name"] for o in saved["objects"]])
    sys.exit(1)
if placed[0]["segments"] != glyph["segments"]:
    print("FAIL: the imported object's path differs from the glyph's")
    sys.exit(1)
if saved["objects"][0]["name"] != "a glyph 1":
    print("FAIL: the glyph's object is not in front:", saved["objects"][0]["name"])
    sys.exit(1)
PYEOF

request_close "$WID"
expect_exit_zero
echo "PASS"
