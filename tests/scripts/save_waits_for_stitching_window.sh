#!/usr/bin/env bash
# A save asked for while a heavy fill is still being stitched on the pool
# waits for it over frames, in the real editor under a virtual X server:
#   - the design opens with a fill whose outline and hole have 8,000 curved
#     segments between them, stitched on the pool after the window shows;
#   - Save As (Ctrl+Shift+S, the dialog answered with a new path) pressed
#     as soon as the window shows brings up the "Stitching…" row (a dialog
#     panel in the window's centre) while no file is written yet;
#   - once the stitching has ended the file is written (a design holding the
#     fill) and the row goes;
#   - a close request then ends the process with status 0 (the design is
#     saved, so no quit dialog asks).
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

"$PY" "$(dirname "$0")/lib/heavy_design.py" "$WORK" --segments 4000 --spacing 0.25
TARGET="$WORK/saved.tlvds"
printf '%s\n' "$TARGET" >"$WORK/answer"
use_dialog_answers

launch_editor "$WORK/heavy.tlvds"

# The row: a dialog panel at the window's centre, in the theme's window
# colour, holding the bar and the button in the button colour. (Its bar
# crosses the window's middle row, so the panel finder of the other dialogs
# does not see it.) A 300 x 100 box around the centre is mostly panel, with
# the bar and Cancel in it; the canvas there has neither colour.
row_shown() {
  shot
  convert "$WORK/shot.png" -crop "300x100+$((X + WIDTH / 2 - 150))+$((Y + HEIGHT / 2 - 50))" +repage -depth 8 rgb:- |
    "$PY" -c '
import sys
b = sys.stdin.buffer.read()
near = lambda i, c: all(abs(b[i + k] - c[k]) <= 2 for k in range(3))
panel = sum(near(i, (251, 246, 238)) for i in range(0, len(b) - 2, 3))
button = sum(near(i, (245, 239, 230)) for i in range(0, len(b) - 2, 3))
n = len(b) // 3
sys.exit(0 if panel > n * 0.25 and button > n * 0.05 else 1)
'
}

# Ctrl+Shift+S at once, and again while the keys may have come before the
# focus, until the row shows. The file must not be there while it does.
save_as_keys
SEEN=0
for i in $(tries 600); do
  # The file is looked for before the screenshot: a row seen after that
  # showed while there was none.
  if [ ! -e "$TARGET" ] && row_shown; then
    SEEN=1
    break
  fi
  [ -e "$TARGET" ] && fail "a file was written before any Stitching row showed"
  [ $((i % 20)) = 0 ] && save_as_keys
  sleep 0.1
done
[ "$SEEN" = 1 ] || fail "no Stitching row appeared within a minute of Save As"
echo "the row shows, no file yet"

# Then the file comes (generous: a loaded machine, a sanitized build), and
# the row goes.
for _ in $(tries 2400); do
  [ -s "$TARGET" ] && break
  sleep 0.1
done
[ -s "$TARGET" ] || fail "the waiting save wrote no file within four minutes"
"$PY" - "$TARGET" <<'PYEOF' || fail "the saved file does not hold the fill"
import json, sys
design = json.load(open(sys.argv[1]))
objects = design["objects"]
assert len(objects) == 1 and objects[0]["name"] == "Curved fill", objects
assert len(objects[0]["segments"]) == 4000
PYEOF
GONE=0
for _ in $(tries 300); do
  if ! row_shown; then
    GONE=1
    break
  fi
  sleep 0.1
done
[ "$GONE" = 1 ] || fail "the row stayed after the file was written"
echo "written: $(wc -c <"$TARGET") bytes"

request_close "$WID"
expect_exit_zero
echo "PASS"
