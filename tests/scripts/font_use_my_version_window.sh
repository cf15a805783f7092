#!/usr/bin/env bash
# "Use my version" in the real editor under a virtual X server. A design
# whose text box ("a") uses the library font Probe, saved with Probe's copy
# at the library file's own path, is opened after the library file changed
# (the same identity, its glyph "a" half as large again): "Fonts in this
# design" offers "Use my version". Pressed, the design at once sews the
# library's glyph: File ▸ Export ▸ DST… then writes, record for record, what
# the same design exports after Ctrl+S, a close request and a reopen (the
# saved file now embeds the library's version, so no dialog shows). The
# glyphs differ enough that an export of the old glyph could not match.
# $1 = the tolvane binary (the DST decoder is built in the same tree), $2 =
# the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
find_records_tool
prepare_editor_run
use_dialog_answers
DESIGN="$WORK/probe.tlvds"
FONTS="$APPDATA/tolvane/fonts"
mkdir -p "$FONTS"
# The design embeds the old Probe (the rose fixture's first object as its
# glyph "a"); the library holds the new one under the path the text box
# names.
"$PY" - "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN" "$FONTS/Probe.tolvfont" <<'PYEOF'
import copy, json, sys
d = json.load(open(sys.argv[1]))
piece = d["objects"][0]
ref = sys.argv[3]
def font(glyph_object):
    return {"name": "Probe", "em_mm": 10.0, "version": 2, "id": "6f1c1a52-3d2b-4c59-9a57-0e5d1f1b7a10",
            "license": None,
            "glyphs": [{"character": "a", "objects": [glyph_object], "left_bound": 0.0, "right_bound": 24.0,
                        "baseline_y": 0.0, "connector_in": None, "connector_out": None}]}
def scaled(obj, k):
    out = copy.deepcopy(obj)
    def walk(v):
        if isinstance(v, dict):
            for key, val in v.items():
                if key in ("p0", "p1", "p2", "p3") and isinstance(val, list):
                    v[key] = [c * k for c in val]
                else:
                    walk(val)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(out)
    return out
d["objects"] = []
d["selected_idx"] = None
d["text_boxes"] = [{"id": 900, "rect_origin": [0.0, 0.0], "rect_size": [40.0, 30.0], "text": "a",
                    "font": {"Custom": ref}, "size_mm": 10.0}]
d["embedded_fonts"] = [{"ref_path": ref, "font": font(piece)}]
json.dump(d, open(sys.argv[2], "w"))
json.dump(font(scaled(piece, 1.5)), open(sys.argv[3], "w"))
PYEOF

# records <file.dst> <out.txt>: the file's records as text.
records() {
  "$RECORDS_TOOL" "$1" "$2" >"$WORK/decode.log" 2>&1 || {
    cat "$WORK/decode.log"
    fail "the DST decoder refused $1"
  }
}

launch_editor "$DESIGN"
# "Fonts in this design": its row "Use my version", "Keep the file's version".
wait_for_dialog 2 || fail "opening the design showed no \"Fonts in this design\" dialog"
press_button 1
wait_until_no_dialog "\"Fonts in this design\""
export_dst "$WORK/mine.dst"
records "$WORK/mine.dst" "$WORK/mine.txt"

cp "$DESIGN" "$WORK/opened.tlvds"
save_until file_differs "$DESIGN" "$WORK/opened.tlvds" || fail "Ctrl+S did not write the design"
request_close "$WID"
expect_exit_zero

start_editor "$DESIGN"
export_dst "$WORK/reopened.dst"
records "$WORK/reopened.dst" "$WORK/reopened.txt"
cmp -s "$WORK/mine.txt" "$WORK/reopened.txt" || {
  diff "$WORK/mine.txt" "$WORK/reopened.txt" | head -20
  fail "the export after \"Use my version\" differs from the export after saving and reopening"
}
# The saved design embeds the library's version, the one both exports sew.
"$PY" - "$DESIGN" "$FONTS/Probe.tolvfont" <<'PYEOF' || fail "Ctrl+S did not embed the library's version"
import json, sys
saved, library = (json.load(open(p)) for p in sys.argv[1:3])
ends = lambda f: [c for s in f["glyphs"][0]["objects"][0]["segments"] for c in s["p0"] + s["p3"]]
a, b = ends(saved["embedded_fonts"][0]["font"]), ends(library)
if len(a) != len(b) or max(abs(x - y) for x, y in zip(a, b)) > 1e-3:
    print("saved glyph", a[:6], "library glyph", b[:6])
    sys.exit(1)
PYEOF
request_close "$WID"
expect_exit_zero
echo "PASS"
