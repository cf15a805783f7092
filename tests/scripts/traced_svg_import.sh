#!/usr/bin/env bash
# A traced picture through the real editor under a virtual X server: the
# tracer command turns a two-colour PNG (a red square ring with a hole and a
# blue bar, on a transparent ground) into an SVG; File ▸ Import SVG… (the
# scripted open dialog answering with it) and the "Import SVG" dialog's
# Import button bring it in, and Ctrl+S saves it. The saved design holds
# one filled object per traced layer, each in its layer's thread colour,
# and the ring keeps its hole as a second outline. A close request then
# exits with 0. $1 = the tolvane binary (the tracer command is built in the
# same tree).
set -euo pipefail
BIN="$1"
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
TRACE="$BUILD/tests/trace_picture"

source "$(dirname "$0")/lib/virtual_display.sh"
[ -x "$TRACE" ] || { echo "missing $TRACE"; exit 1; }
prepare_editor_run
ANSWER="$WORK/answer"
use_dialog_answers
PICTURE="$WORK/picture.png"
SVG="$WORK/traced.svg"
SAVED="$WORK/traced.tlvds"

PYTHONPATH="$(dirname "$0")/lib" "$PY" - "$PICTURE" <<'PYEOF'
import sys
from png_picture import write_png
W, H = 160, 100
rows = []
for y in range(H):
    row = []
    for x in range(W):
        c = None
        if 10 <= x < 70 and 10 <= y < 70 and not (30 <= x < 50 and 30 <= y < 50):
            c = (220, 40, 30)
        if 90 <= x < 150 and 60 <= y < 90:
            c = (30, 60, 210)
        row.append(c)
    rows.append(row)
write_png(sys.argv[1], rows)
PYEOF
# Two suggested colours, 40 mm wide, default smoothing, no overlap.
"$TRACE" "$PICTURE" "$SVG" 2 40 40 0 1 >"$WORK/layers.txt" || fail "the tracer failed: $(cat "$WORK/layers.txt")"
grep -q '^layers 2$' "$WORK/layers.txt" || fail "expected two traced layers: $(cat "$WORK/layers.txt")"
[ "$(grep -c ' Z ' "$SVG" || true)" = 2 ] || fail "expected two path elements, one per layer"
printf '%s\n' "$SVG" >"$ANSWER"

start_editor

import_svg_from_menu

# The "Import SVG" dialog: Import is its first button.
wait_for_dialog 2 || fail "the Import SVG dialog did not show"
press_button 1

# Ctrl+S once the import has landed: the first save asks for the path, the
# later ones write the same file again. Saved until both layers are in.
printf '%s\n' "$SAVED" >"$ANSWER"
xdotool mousemove --window "$WID" $((WIDTH / 2 + 300)) $((HEIGHT / 2 + 250))
count_objects() { "$PY" -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["objects"]))' "$SAVED"; }
N=0
for i in $(seq 20); do
  rm -f "$SAVED"
  save_until_written "$SAVED"
  N="$(count_objects)"
  [ "$N" -ge 2 ] && break
  [ "$i" = 5 ] && { shot; BUTTONS="$(dialog_buttons)" && press_button 1 || true; }
  sleep 1
done

"$PY" - "$SAVED" "$WORK/layers.txt" <<'PYEOF' || fail "the saved design does not hold the traced layers"
import json, sys
design = json.load(open(sys.argv[1]))
layers = [line.split() for line in open(sys.argv[2]) if line.startswith('layer ')]
want = sorted(tuple(int(l[3][i:i + 2], 16) for i in (1, 3, 5)) for l in layers)
objects = design['objects']
got = sorted(tuple(o['thread_color']) for o in objects)
print('layers', want, 'objects', got)
for o in objects:
    print(list(o['stitch_style'].keys()), 'outlines', 1 + len(o['extra_subpaths']), 'closed', o['closed'])
assert len(objects) == len(layers) == 2, 'one object per layer'
assert got == want, 'objects in the layers\' thread colours'
assert all(o['closed'] and 'Running' not in o['stitch_style'] for o in objects), 'filled shapes'
holes = sorted(len(o['extra_subpaths']) for o in objects)
assert holes == [0, 1], f'the ring keeps its hole (extra outlines per object: {holes})'
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: the traced picture came in as two fills in its thread colours, the ring with its hole"
