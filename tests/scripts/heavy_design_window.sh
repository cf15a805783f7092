#!/usr/bin/env bash
# Opens a heavy design in the real editor under a virtual X server: a fill
# whose outline and hole have 4,000 curved segments between them, and a
# reference picture of 12000 x 9000 pixels. The window keeps answering while
# the fill is stitched and the picture decoded:
#   - Ctrl+- pressed as soon as the window shows zooms out: the top ruler's
#     marks change (the ruler shows neither stitches nor pictures);
#   - in the Preview view (the Technical view shows fills as flat areas
#     whatever their stitches), the picture (blue) and the fill's stitches
#     (red thread) then appear;
#   - a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log" 2>/dev/null || true
  exit 1
}

# The fixture: the design that shows the picture next to the fill.
"$PY" "$(dirname "$0")/lib/heavy_design.py" "$WORK" --picture

"$BIN" "$WORK/heavy.tlvds" >"$WORK/app.log" 2>&1 &
APID=$!
WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"
PANEL=$((WIDTH - 384))

# The top ruler's band (below the 20-point menu bar), as a hash of its pixels.
ruler_print() {
  import -window root "$WORK/ruler.png"
  convert "$WORK/ruler.png" -crop "$((PANEL - 160))x10+$((X + 120))+$((Y + 23))" +repage rgb:- | md5sum | cut -d' ' -f1
}
# Pixels of the canvas (left of the panel, below the rulers) that are the
# picture's blue, and that are thread red.
canvas_colours() {
  import -window root "$WORK/canvas.png"
  convert "$WORK/canvas.png" -crop "$((PANEL - 80))x$((HEIGHT - 100))+$((X + 60))+$((Y + 40))" +repage \
    -depth 8 rgb:- | "$PY" -c '
import sys
b = sys.stdin.buffer.read()
blue = red = 0
for i in range(0, len(b) - 2, 3):
    r, g, bl = b[i], b[i + 1], b[i + 2]
    if bl > 200 and r < 60 and g < 130:
        blue += 1
    elif r > g + 60 and r > bl + 60:
        red += 1
print(blue, red)
'
}

# The first frames: the canvas is drawn (it stays dark until then).
wait_for_canvas
BEFORE="$(ruler_print)"

# Ctrl+- at once, held across frames as a hand does; the ruler must change.
xdotool windowfocus "$WID" 2>/dev/null || true
xdotool keydown ctrl
sleep 0.2
xdotool key minus
sleep 0.2
xdotool keyup ctrl
CHANGED=0
for i in $(tries 600); do
  if [ "$(ruler_print)" != "$BEFORE" ]; then
    CHANGED=1
    break
  fi
  # A key that came before the window had the focus is sent again.
  if [ $((i % 50)) = 0 ]; then
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool keydown ctrl; sleep 0.2; xdotool key minus; sleep 0.2; xdotool keyup ctrl
  fi
  sleep 0.1
done
[ "$CHANGED" = 1 ] || fail "the zoom key did not change the ruler within a minute"
read -r BLUE_AT_ZOOM RED_AT_ZOOM < <(canvas_colours)
echo "at the zoom: blue $BLUE_AT_ZOOM, red $RED_AT_ZOOM"

# The Preview view: "Preview" in the view-mode switch at the canvas's
# lower right, clicked until the flat fill area of the Technical view is
# gone or the stitches show.
click_at $((PANEL - 118)) $((HEIGHT - 28))

# Then the picture and the stitches come (generous: a loaded machine, a
# sanitized build).
SHOWN=0
for _ in $(tries 1200); do
  read -r BLUE RED < <(canvas_colours)
  # The x axis and the "Display options" button hold about 3,000 red
  # pixels; the fill's thread at this zoom several times that.
  if [ "$BLUE" -gt 2000 ] && [ "$RED" -gt 10000 ]; then
    SHOWN=1
    break
  fi
  sleep 0.2
done
[ "$SHOWN" = 1 ] || fail "the picture and the stitches did not both appear (blue $BLUE, red $RED)"
echo "shown: blue $BLUE, red $RED"

request_close "$WID"
expect_exit_zero
echo "PASS"
