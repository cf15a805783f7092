#!/usr/bin/env bash
# The side panel's icons in the real editor under a virtual X server: with a
# design open and its objects selected, the Object cell of the section column
# shows the rasterised "prop_object" icon tinted in the section's colour
# (four corner handles around an empty middle), not the cell's text
# stand-in. A close request then ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

"$BIN" "$SRC/tests/scripts/fixtures/rose.tlvds" >"$WORK/app.log" 2>&1 &
APID=$!

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/side_panel_icons_window_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
for _ in $(tries 200); do
  [ "$(xdotool getwindowname "$WID")" = "rose.tlvds — Tolvane" ] && break
  sleep 0.1
done
eval "$(xdotool getwindowgeometry --shell "$WID")"
wait_for_canvas
xdotool windowfocus "$WID" 2>/dev/null || true
sleep 0.5

# The layout in window points: the panel is 384 wide at the right edge; the
# section column's cells are 30 x 30, their left edge 9.5 points into the
# panel, and the current cell carries a 2.5-point bar in its section's
# colour (Object: 110, 103, 96) along its right edge, 28 to 30 points into
# the cell. The icon is drawn 18 points wide, centred 14 points right of
# the cell's left edge and 15 below its top.
PANEL=$((WIDTH - 384))
BAR_X=$((PANEL + 37))
ICON_X=$((PANEL + 24))

# The rows of the bar (its colour within 10 on every channel) in the strip
# below the tab strip; prints "first last" or nothing.
bar_rows() {
  convert "$WORK/shot.png" -crop "1x$((HEIGHT - 60))+$((X + BAR_X))+$((Y + 60))" +repage txt:- |
    awk -F'[(),: ]+' -v top=$((60)) 'NR > 1 {
      r = $3; g = $4; b = $5
      if (r >= 100 && r <= 120 && g >= 93 && g <= 113 && b >= 86 && b <= 106) { if (first == "") first = $2 + top; last = $2 + top }
    } END { if (first != "") print first, last }'
}

# Ctrl+A selects the objects (sent again if a loaded machine missed it).
rows=""
for k in $(tries 40); do
  [ $((k % 10)) = 1 ] && xdotool key --window "$WID" ctrl+a && sleep 0.5
  shot
  rows="$(bar_rows)"
  [ -n "$rows" ] && break
  sleep 0.3
done
[ -n "$rows" ] || fail "no current Object cell in the section column"
read -r TOP BOTTOM <<<"$rows"
[ $((BOTTOM - TOP)) -ge 24 ] && [ $((BOTTOM - TOP)) -le 32 ] || fail "the Object cell's bar runs from $TOP to $BOTTOM"
CY=$((TOP + 15))

# The icon's corner handles lie 4 to 7 points from its centre on both axes:
# each corner area holds dark icon pixels; the middle of the icon is empty.
for d in "-5 -5" "5 -5" "-5 5" "5 5"; do
  read -r DX DY <<<"$d"
  v="$(darkest $((ICON_X + DX)) $((CY + DY)))"
  [ "$v" -lt 170 ] || fail "no icon pixels at the corner ($DX, $DY) of the Object cell (darkest $v)"
done
MID="$(lum "$ICON_X" "$CY")"
[ "$MID" -gt 225 ] || fail "the Object cell's middle is drawn over (luminance $MID): a text stand-in, not the icon"
# The icon is tinted with the section colour: a grey, not black.
TINT="$(darkest $((ICON_X - 5)) $((CY - 5)))"
[ "$TINT" -gt 60 ] || fail "the icon is drawn untinted (darkest $TINT)"

request_close "$WID"
expect_exit_zero
echo "ok"
