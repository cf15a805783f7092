#!/usr/bin/env bash
# Crash recovery in the real editor under a virtual X server with software
# OpenGL. An editor opens a design and moves its objects (Ctrl+A, then the
# right arrow: 1 mm); within the 30 s autosave period a recovery copy of the
# moved design appears, and the editor is killed (SIGKILL: no chance to tidy
# up). The next start offers the copy in "Recover unsaved work?", drawn over
# the normal window: the toolbar's icons and the side panel's tabs show
# through the dimmed backdrop, and nothing else is drawn at the top left
# (the canvas grid shows there). Restore brings the edit back: Ctrl+S writes
# the recovered design to its file byte for byte as the copy holds it, and a
# close request then ends the editor with status 0. $1 = the tolvane binary,
# $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"
# Any file dialog would be a fault here: the stand-in answers nothing.
use_refusing_dialogs

# Number of pixels darker than 100 in the w x h box at window point (x, y).
dark_pixels() {
  convert "$WORK/shot.png" -crop "$3x$4+$((X + $1))+$((Y + $2))" -colorspace gray -threshold 39% -negate \
    -format '%[fx:int(w*h*mean+.5)]' info:
}

# ctrl_key <key>: the key typed while Ctrl is held, as a hand does.
ctrl_key() {
  xdotool keydown ctrl
  sleep 0.2
  xdotool key "$1"
  sleep 0.2
  xdotool keyup ctrl
  sleep 0.3
}

launch_editor "$DESIGN"
wait_for_canvas

# Ctrl+A, right arrow: the design moves by 1 mm. The keys are tried again
# when no copy appears within a period and a half (they may have come before
# the focus); every try moves the design once more.
copy=""
for _ in 1 2 3; do
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.5
  ctrl_key a
  # Held across frames, as a hand does.
  xdotool keydown Right
  sleep 0.2
  xdotool keyup Right
  for _ in $(tries 450); do
    copy="$(recovery_copies | head -n1)"
    [ -n "$copy" ] && break
    sleep 0.1
  done
  [ -n "$copy" ] && break
done
[ -n "$copy" ] || fail "no recovery copy appeared after the edit"
# The meta record follows the copy; then the editor is killed.
for _ in $(tries 50); do
  [ -s "${copy%.tlvds}.meta.json" ] && break
  sleep 0.1
done
"$PY" - "$DESIGN" "$copy" <<'PYEOF' || fail "the recovery copy does not hold the moved design"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:])
a, b = before["objects"][0]["segments"][0]["p0"], after["objects"][0]["segments"][0]["p0"]
dx, dy = b[0] - a[0], b[1] - a[1]
assert abs(dy) < 1e-4 and dx > 0.999 and abs(dx - round(dx)) < 1e-3, f"moved by {dx}, {dy}"
PYEOF
cp "$copy" "$WORK/kept.tlvds"
kill -9 "$APID"
wait "$APID" 2>/dev/null || true
APID=""
[ -e "$copy" ] || fail "the copy went with the killed editor"

launch_editor
wait_for_dialog 2 || fail "the next start did not offer the copy"
# The pointer tool's icon at the top of the toolbar, and the side panel's tab
# labels ("Stitches", "Colours", …) at the top of its column.
TOOLBAR="$(dark_pixels 10 30 32 32)"
PANEL="$(dark_pixels $((WIDTH - 370)) 34 330 14)"
[ "$TOOLBAR" -gt 200 ] || fail "no toolbar under the dialog ($TOOLBAR dark pixels)"
[ "$PANEL" -gt 100 ] || fail "no side panel under the dialog ($PANEL dark pixels)"
# Where the toolkit would put a stray window (60, 60; 400 x 400 points):
# the canvas's grid must show, not one flat colour.
"$PY" - "$WORK/shot.png" "$X" "$Y" <<'PYEOF' || fail "a window is drawn at the top left"
import subprocess, sys
from collections import Counter
shot, X, Y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = subprocess.run(["convert", shot, "-crop", f"380x380+{X + 70}+{Y + 70}", "+repage", "-depth", "8", "txt:-"],
                     capture_output=True, text=True, check=True).stdout
px = [tuple(int(float(v)) for v in l.split(":", 1)[1].strip().split(")")[0].strip("(").split(",")[:3])
      for l in out.splitlines()[1:]]
mode, _ = Counter(px).most_common(1)[0]
lines = sum(1 for c in px if sum(abs(a - b) for a, b in zip(c, mode)) > 4)
print(f"grid pixels at the top left: {lines} of {len(px)}")
sys.exit(0 if lines > len(px) // 50 else 1)
PYEOF

press_button 1  # Restore
for _ in $(tries 60); do
  sleep 0.5
  shot
  dialog_buttons >/dev/null || break
done
dialog_buttons >/dev/null && fail "the dialog is still shown after Restore"

# The restored design keeps its file: Ctrl+S writes it there, no dialog.
rm -f "$DESIGN"
for _ in 1 2 3 4 5; do
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.5
  ctrl_key s
  for _ in $(tries 30); do
    [ -s "$DESIGN" ] && break
    sleep 0.1
  done
  [ -s "$DESIGN" ] && break
done
[ -s "$DESIGN" ] || fail "Ctrl+S after Restore wrote no file"
cmp -s "$DESIGN" "$WORK/kept.tlvds" || fail "the saved design is not the recovered one"

request_close "$WID"
expect_exit_zero
echo "ok: the killed editor's edit was offered and restored; toolbar $TOOLBAR, panel $PANEL dark pixels"
