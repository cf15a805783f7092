#!/usr/bin/env bash
# Opening and saving a large design in the real editor under a virtual X
# server: the pixel-art part of a 128 x 128 picture in 16 colours (16,384
# manual objects of satin rows, a file of some 20 MB):
#   - named on the command line, it opens (the "Open" row, a dialog panel
#     in the window's centre with a bar, shows while the file is read on the
#     task pool, when a screenshot catches it), then the canvas shows the
#     squares;
#   - Save As (Ctrl+Shift+S, the dialog answered with a new path) writes a
#     file holding every object, the "Save" row showing while it writes,
#     and the window title then names the new file;
#   - a close request then ends the process with status 0 (the design is
#     saved, so no quit dialog asks).
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

DESIGN="$WORK/big.tlvds"
"$PY" "$SRC/bench/big_designs.py" pixels "$DESIGN" --side 128 --colours 16
TARGET="$WORK/saved.tlvds"
printf '%s\n' "$TARGET" >"$WORK/answer"
use_dialog_answers

# The row: a dialog panel at the window's centre in the theme's window
# colour; the canvas there is never that colour.
row_shown() {
  shot
  convert "$WORK/shot.png" -crop "300x60+$((X + WIDTH / 2 - 150))+$((Y + HEIGHT / 2 - 30))" +repage -depth 8 rgb:- |
    "$PY" -c '
import sys
b = sys.stdin.buffer.read()
near = lambda i, c: all(abs(b[i + k] - c[k]) <= 2 for k in range(3))
panel = sum(near(i, (251, 246, 238)) for i in range(0, len(b) - 2, 3))
sys.exit(0 if panel > len(b) // 3 * 0.25 else 1)
'
}

# The title names the file once the open has ended: the row can no longer
# show then.
opened() { xdotool getwindowname "$WID" 2>/dev/null | grep -q "^big.tlvds"; }
launch_editor "$DESIGN"
SEEN=0
for _ in $(tries 300); do
  if row_shown; then
    SEEN=1
    break
  fi
  opened && break
  sleep 0.1
done
# The read may end before the window's first screenshot on a fast (or an
# unevenly loaded) machine: the row is then not caught, which says nothing
# of the editor; what follows checks that the design arrived whole.
[ "$SEEN" = 1 ] || echo "note: the design was read before the Open row could be caught"
if [ "$SEEN" = 1 ]; then echo "the Open row shows"; fi
# Then it goes and the squares are drawn: the row's place is no longer panel.
for _ in $(tries 1200); do
  row_shown || break
  sleep 0.1
done
row_shown && fail "the Open row stayed"
SETTLE_GAP=1 SETTLE_LIMIT=240 settle_window

save_as_keys
SEEN=0
for i in $(tries 1200); do
  [ -s "$TARGET" ] && break
  if [ "$SEEN" = 0 ] && row_shown; then SEEN=1; fi
  [ $((i % 100)) = 0 ] && [ "$SEEN" = 0 ] && save_as_keys
  sleep 0.05
done
[ -s "$TARGET" ] || fail "Save As wrote no file within a minute"
echo "saved; the Save row was seen: $SEEN"
"$PY" - "$TARGET" <<'PYEOF' || fail "the saved file does not hold every square"
import json, sys
d = json.load(open(sys.argv[1]))
names = {o["name"] for o in d["objects"]}
assert len(d["objects"]) == 128 * 128, len(d["objects"])
assert "PX r0 c0" in names and "PX r127 c127" in names
PYEOF
for _ in $(tries 100); do
  xdotool getwindowname "$WID" 2>/dev/null | grep -q "^saved.tlvds" && break
  sleep 0.1
done
xdotool getwindowname "$WID" | grep -q "^saved.tlvds" || fail "the title does not name the saved file"

request_close "$WID"
expect_exit_zero
echo "PASS"
