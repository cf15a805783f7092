#!/usr/bin/env bash
# A design whose one fill has its hole given 30 times over (each copy 300
# segments on one curve), opened from the command line in the real editor
# under a virtual X server:
#   - within 5 seconds of the start (scaled for a slow build) the window's
#     title names the design and a frame is drawn after that;
#   - the window stays responsive while the fill is stitched: pointer moves
#     draw more frames;
#   - a close request, and "Don't save" in the quit dialog, end the process
#     with status 0 (the file's outline disagrees with its meta nodes, so
#     the editor rebuilds it in the first frame and the design counts as
#     changed).
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs

now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

NAME=design_fill_hole_300_coincident_segments_x30
DESIGN="$WORK/$NAME.tlvds"
cp "$SRC/tests/fixtures/hostile/$NAME.tlvds" "$DESIGN"
START="$(now)"
LIMIT="$(scaled 5)"
launch_editor "$DESIGN"
# The title names the design once it is open; the frame after that shows it.
await_design_shown "$NAME.tlvds" "$START" "$LIMIT"
echo "$NAME: shown after $(elapsed_since "$START") s"

# Frames go on while the fill is stitched on the pool.
PANEL=$((WIDTH - 384))
frames_drawn
BEFORE="$FRAMES"
for k in $(tries 20); do
  xdotool mousemove --window "$WID" $((PANEL / 3 + k % 7)) $((HEIGHT / 2))
  sleep 0.3
  frames_drawn
  [ "$FRAMES" -gt $((BEFORE + 1)) ] && break
done
[ "$FRAMES" -gt $((BEFORE + 1)) ] || fail "no frame drawn for pointer moves ($BEFORE, then $FRAMES)"

request_close "$WID"
wait_for_dialog 3 || fail "closing the design showed no quit dialog"
press_button 2
expect_exit_zero
echo "repeated hole window: ok"
