#!/usr/bin/env bash
# Places a text box in the real editor under a virtual X server: "Create
# Text" in the toolbar and a click on the canvas make an 80 x 12 mm box whose
# Text field, in the side panel's "Text box" section, takes the typing; the
# new box's "Text" is replaced by "Hi". The screenshot must show thread
# inside the box; Ctrl+S (a zenity stand-in on PATH answers the save dialog)
# writes a design whose text box holds "Hi", 80 x 12 mm, in the built-in
# bold font; then a close request ends the process with status 0. $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/lettering.tlvds"
start_editor_saving_to "$TARGET" "$BIN"

fail() {
  cp "$WORK/shot.png" /tmp/text_box_window_fail.png 2>/dev/null || true
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

# The darkest pixel of the W x H pixels whose top-left is window point ($1, $2).
darkest_in() {
  convert "$WORK/shot.png" -crop "$3x$4+$((X + $1))+$((Y + $2))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:
}

# Layout: the side panel takes the right 384 points of the window, the
# tool bar the left edge, the menu bar the top 20 points; the canvas lies
# between them.
PANEL_LEFT=$((WIDTH - 384))
# The press point is the box's bottom-left corner; the lettering stands
# above and to the right of it.
AX=$((PANEL_LEFT - 320)); AY=300
# An empty canvas point far from the box, left of the panel.
EMPTY_X=$((PANEL_LEFT - 60)); EMPTY_Y=120
wait_for_canvas
sleep 0.5
shot
BEFORE="$(darkest_in "$AX" $((AY - 60)) 120 60)"
[ "$BEFORE" -ge 120 ] || fail "the canvas is already dark ($BEFORE) where the text goes"

# "Create Text": the second lowest button of the "Add" group at the bottom of
# the tool bar (five buttons of 44 points with 3 points between them, the
# lowest centred 40 points above the window's bottom edge).
arm_tool $((HEIGHT - 40 - 47))
click_at "$AX" "$AY"
sleep 1
# The new box's Text field has the keyboard: replace "Text" by "Hi".
# Keys held across frames, as a hand does.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.15
}
press End
for _ in 1 2 3 4 5 6; do press BackSpace; done
sleep 0.3
xdotool type --delay 150 "Hi"
sleep 1
# The typing went to the side panel's Text field; a click on empty canvas
# ends the editing (the field lets go of the keyboard).
click_at "$EMPTY_X" "$EMPTY_Y"
xdotool mousemove --window "$WID" $((PANEL_LEFT + 200)) $((HEIGHT - 60))
sleep 1

ok=""
for _ in $(tries 30); do
  shot
  IN="$(darkest_in "$AX" $((AY - 60)) 120 60)"
  if [ "$IN" -lt 80 ]; then
    ok=1
    break
  fi
  sleep 0.3
done
[ -n "$ok" ] || fail "no thread inside the box (darkest $IN, canvas $BEFORE)"

save_until_written "$TARGET"
"$PY" - "$TARGET" <<'PYEOF' || fail "the saved text box is not as typed"
import json, sys
doc = json.load(open(sys.argv[1]))
boxes = doc.get("text_boxes", [])
assert len(boxes) == 1, f"{len(boxes)} text boxes"
b = boxes[0]
assert b["text"] == "Hi", f"text {b['text']!r}"
def pair(v):
    return (v[0], v[1]) if isinstance(v, list) else (v["x"], v["y"])
w, h = pair(b["rect_size"])
assert abs(w - 80) < 1e-4 and abs(h - 12) < 1e-4, f"size {w} x {h}"
font = b["font"]
assert isinstance(font, dict) and "Bundled" in font, f"font {font}"
assert "Bold" in json.dumps(font["Bundled"]), f"font {font}"
# Lettering belongs to its box and is not saved as objects of its own.
print("saved text box", b["text"], w, h, font)
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: text box placed, typed and saved; darkest inside $IN (canvas $BEFORE)"
