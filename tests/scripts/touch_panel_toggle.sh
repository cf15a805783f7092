#!/usr/bin/env bash
# The touch layout's Panel button in the real editor under a virtual X
# server: with the layout mode set to Touch in the preferences file, a click
# on Panel at the right end of the menu bar hides the side panel (the canvas,
# with its red x axis, shows where the panel was), a second click brings it
# back, and a close request exits with 0. $1 = the tolvane binary, $2 = the
# source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$APPDATA/tolvane"
printf '{"ui_mode":"touch"}\n' >"$APPDATA/tolvane/preferences.json"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

start_editor_saving_to "$WORK/unused.tlvds" "$BIN"
wait_for_canvas

# The canvas's x axis (a red line) runs across the window's middle at the
# start-up view; the side panel (384 points wide at the right) covers it.
# Red pixels in a 5 by 11 area 100 points from the right edge, on that line.
axis_red() {
  shot
  convert "$WORK/shot.png" -crop "5x11+$((X + WIDTH - 100))+$((Y + HEIGHT / 2 - 5))" +repage -depth 8 txt:- |
    "$PY" -c '
import sys
n = 0
for line in sys.stdin:
    if line.startswith("#"):
        continue
    r, g, b = (int(float(v)) for v in line.split("(")[1].split(")")[0].split(",")[:3])
    n += r > max(g, b) + 60
print(n)'
}
# Panel is the last item of the menu bar: its right edge 2 points from the
# window's, at least 50 points wide (the word and 10 points of margin each
# side), so 20 points in from the edge is on it; the bar is at least 20
# points high.
PANEL_X=$((WIDTH - 20))
PANEL_Y=10

# toggle_until <hidden|shown>: clicks Panel and waits up to 4 s for the
# panel's state; a click the GUI missed on a loaded machine is repeated.
toggle_until() {
  local want="$1" _ i
  for _ in 1 2 3; do
    click_at "$PANEL_X" "$PANEL_Y"
    for i in $(tries 8); do
      if [ "$want" = hidden ] && [ "$(axis_red)" -gt 0 ]; then return 0; fi
      if [ "$want" = shown ] && [ "$(axis_red)" = 0 ]; then return 0; fi
      sleep 0.5
    done
  done
  return 1
}

[ "$(axis_red)" = 0 ] || fail "the x axis shows through the side panel at the start"
toggle_until hidden || fail "a click on Panel did not hide the side panel"
toggle_until shown || fail "a second click on Panel did not show the side panel again"

request_close "$WID"
expect_exit_zero
echo "ok: Panel hides and shows the side panel in the touch layout"
