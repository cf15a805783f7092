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

"$PY" - "$PICTURE" <<'PYEOF'
import struct, sys, zlib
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
        row += (*c, 255) if c else (0, 0, 0, 0)
    rows.append(b'\0' + bytes(row))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0))
                              + chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b''))
PYEOF
# Two suggested colours, 40 mm wide, default smoothing, no overlap.
"$TRACE" "$PICTURE" "$SVG" 2 40 40 0 1 >"$WORK/layers.txt" || fail "the tracer failed: $(cat "$WORK/layers.txt")"
grep -q '^layers 2$' "$WORK/layers.txt" || fail "expected two traced layers: $(cat "$WORK/layers.txt")"
[ "$(grep -c ' Z ' "$SVG" || true)" = 2 ] || fail "expected two path elements, one per layer"
printf '%s\n' "$SVG" >"$ANSWER"

"$BIN" >"$WORK/app.log" 2>&1 &
APID=$!
WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"
wait_for_canvas

# File ▸ Import SVG…: the fifth row of the File menu (rows 16 points apart,
# the first centred 33 points down). A missed click is repeated.
asked() { grep -q -- "--file-selection" "$WORK/dialogs.log" 2>/dev/null; }
# The answering stand-in logs its questions for asked().
cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
echo "\$@" >>"$WORK/dialogs.log"
case "\$*" in
  *--file-selection*) cat "$ANSWER" ;;
esac
exit 0
ZEOF
chmod +x "$WORK/bin/zenity"
for _ in 1 2 3; do
  click_at 20 10
  click_at 60 $((33 + 4 * 16))
  for _ in $(seq 50); do
    asked && break
    sleep 0.1
  done
  asked && break
done
asked || fail "File ▸ Import SVG… opened no file dialog"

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
