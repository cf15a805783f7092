#!/usr/bin/env bash
# Designs with a text box of 300,000 characters and an object named with
# 100,000 (the selected object, so its name also stands in the side panel's
# name field), each opened from the command line in the real editor under a
# virtual X server:
#   - within 5 seconds of the start (scaled for a slow build) the window's
#     title names the design and a frame is drawn after that;
#   - the side panel's Stitches list shows the first row's long label, cut
#     to the row;
#   - the window stays responsive: pointer moves draw more frames;
#   - a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs
source "$(dirname "$0")/lib/side_panel_text.sh"

now() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

for NAME in design_text_box_300k_chars design_object_name_100k_chars; do
  DESIGN="$WORK/$NAME.tlvds"
  cp "$SRC/tests/fixtures/hostile/$NAME.tlvds" "$DESIGN"
  START="$(now)"
  LIMIT="$(scaled 5)"
  launch_editor "$DESIGN"
  # The title names the design once it is open; the frame after that shows it.
  await_design_shown "$NAME.tlvds" "$START" "$LIMIT"
  echo "$NAME: shown after $(elapsed_since "$START") s"

  # The Stitches list (the first tab) holds the rows: the first one starts
  # with its eye at the row's left and its label, cut to the row with an
  # ellipsis, reaches across it.
  PANEL=$((WIDTH - 384))
  open_side_panel_tab 1
  ROW=""
  for k in $(tries 20); do
    xdotool mousemove --window "$WID" $((PANEL / 2 + k % 5)) $((HEIGHT / 2))
    sleep 0.3
    shot
    ROW="$(text_bands 120 | awk -v lo=$((PANEL + 6)) -v hi=$((PANEL + 24)) 'NR > 1 && $3 >= lo && $3 <= hi && !found { print; found = 1 }')"
    [ -n "$ROW" ] && break
  done
  [ -n "$ROW" ] || fail "$NAME: no row in the Stitches list"
  read -r _ _ RLEFT RRIGHT <<<"$ROW"
  [ $((RRIGHT - RLEFT)) -gt 250 ] || fail "$NAME: the first row's label is short ($ROW)"

  frames_drawn
  BEFORE="$FRAMES"
  for k in $(tries 20); do
    xdotool mousemove --window "$WID" $((PANEL / 3 + k % 7)) $((HEIGHT / 2))
    sleep 0.3
    frames_drawn
    [ "$FRAMES" -gt $((BEFORE + 1)) ] && break
  done
  [ "$FRAMES" -gt $((BEFORE + 1)) ] || fail "$NAME: no frame drawn for pointer moves ($BEFORE, then $FRAMES)"

  request_close "$WID"
  expect_exit_zero
done
echo "long texts window: ok"
