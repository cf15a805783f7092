#!/usr/bin/env bash
# The touch layout's command bar in the real editor under a virtual X
# server: with "ui_mode": "touch" in preferences.json a framed row of
# buttons spans the top of the canvas; without it (desktop) there is none.
# In the touch layout, while a path is being drawn with the pen the bar
# shows Finish with its tick (matched against the icon rasterised here); the
# path drawn with three clicks is removed by three presses of the bar's Undo. Each run ends with a close request
# and exit status 0. $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
PREFS="$APPDATA/tolvane/preferences.json"
mkdir -p "$(dirname "$PREFS")"

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/command_bar_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

# The longest run of the panel border colour on one row near the top of the
# canvas, right of the toolbar and left of the display options.
cat >"$WORK/probe.py" <<'PYEOF'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
best = 0
for y in range(0, 140):
    run = 0
    for x in range(120, min(w, 1000)):
        i = (y * w + x) * 3
        if (px[i], px[i + 1], px[i + 2]) == (190, 190, 190):
            run += 1
            best = max(best, run)
        else:
            run = 0
print(best)
PYEOF

# border_run <ui_mode>: starts the editor with that layout, prints the
# longest border run near the top of the canvas, and closes it. The touch
# layout is looked at until its bar shows; the desktop one once its first
# frames are drawn and the window has stopped changing.
border_run() {
  printf '{"ui_mode": "%s"}\n' "$1" >"$PREFS"
  "$BIN" >"$WORK/app.log" 2>&1 &
  APID=$!
  WID="$(editor_window_id)" || true
  [ -n "$WID" ] || fail "no editor window appeared"
  local best=0 run looks=30
  if [ "$1" = desktop ]; then
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    wait_for_canvas
    settle_window
    looks=1
  fi
  for _ in $(tries "$looks"); do
    sleep 0.4
    import -window "$WID" "$WORK/shot.png"
    convert "$WORK/shot.png" "$WORK/shot.ppm"
    run="$("$PY" "$WORK/probe.py" "$WORK/shot.ppm")"
    [ "$run" -gt "$best" ] && best="$run"
    [ "$best" -ge 400 ] && break
  done
  request_close "$WID"
  expect_exit_zero
  echo "$best"
}

# undo_run: draws a three-click path with the pen in the touch layout and
# presses the bar's Undo once per click; the path's thread must be gone.
undo_run() {
  printf '{"ui_mode": "touch"}\n' >"$PREFS"
  "$BIN" >"$WORK/app.log" 2>&1 &
  APID=$!
  WID="$(editor_window_id)" || true
  [ -n "$WID" ] || fail "no editor window appeared"
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  local bar="" panel="" i
  for _ in $(tries 40); do
    sleep 0.4
    shot_window
    bar="$("$PY" "$WORK/find.py" "$WORK/shot.ppm" bar)"
    [ "$bar" != none ] && break
  done
  [ "$bar" != none ] || fail "touch layout: no command bar"
  # "Create Bezier", the top one of the five buttons of the toolbar's Add
  # group at its bottom, arms the pen. The touch layout starts the pen in
  # freehand mode, whose panel sits at the canvas's lower-left corner with
  # the "Freehand" check box on its first row: a click on the row's label
  # turns it off, so that clicks place nodes.
  local add
  add="$("$PY" "$WORK/find.py" "$WORK/shot.ppm" add)"
  [ "$add" != none ] || fail "no Add group in the toolbar"
  # shellcheck disable=SC2086
  click_at $add
  xdotool mousemove --window "$WID" 600 450
  for _ in $(tries 20); do
    sleep 0.3
    shot_window
    panel="$("$PY" "$WORK/find.py" "$WORK/shot.ppm" panel)"
    [ "$panel" != none ] && break
  done
  [ "$panel" != none ] || fail "no freehand panel with the pen in the touch layout"
  # shellcheck disable=SC2086
  set -- $panel
  # The check box row: 19 points below the panel frame's top, its label
  # starting some 30 points in from the left edge.
  click_at $(($1 + 60)) $(($2 + 19))
  # Three clicks away from the axes (which cross at the canvas's centre).
  local ax=300 ay=220 bx=450 by=220 cx=375 cy=320
  click_at "$ax" "$ay"
  click_at "$bx" "$by"
  click_at "$cx" "$cy"
  xdotool mousemove --window "$WID" 600 450
  local drawn=""
  for _ in $(tries 30); do
    sleep 0.3
    shot_window
    if [ "$(darkest_at $(((ax + bx) / 2)) "$ay")" -lt 120 ] && [ "$(darkest_at $(((bx + cx) / 2)) $(((by + cy) / 2)))" -lt 120 ]; then
      drawn=1
      break
    fi
  done
  [ -n "$drawn" ] || fail "the pen drew no path with three clicks"
  # Finish, in the accent colour, shows its tick while the path is open.
  local finish=""
  TICK=-1
  for _ in $(tries 20); do
    finish="$("$PY" "$WORK/find.py" "$WORK/shot.ppm" finish)"
    if [ "$finish" != none ]; then
      # shellcheck disable=SC2086
      TICK="$("$PY" "$(dirname "$0")/lib/icon_match.py" "$WORK/shot.ppm" finish 18 $finish)"
      "$PY" -c "import sys; sys.exit(0 if float('$TICK') >= 0.8 else 1)" && break
    fi
    sleep 0.3
    shot_window
  done
  [ "$finish" != none ] || fail "no Finish on the bar while the path is drawn"
  "$PY" -c "import sys; sys.exit(0 if float('$TICK') >= 0.8 else 1)" || fail "Finish shows no tick (best match $TICK)"
  # Undo is the bar's first button: it starts 8 points (the window padding)
  # inside the frame's top-left corner and is about 55 x 33 points, so its
  # centre lies 35 right of and 24 below that corner.
  # shellcheck disable=SC2086
  set -- $bar
  local undo_x=$(($1 + 35)) undo_y=$(($2 + 24))
  # One press takes back the last click: the second edge goes, the first
  # stays. A press the GUI missed leaves both edges: press again then, after
  # waiting long enough for the slow frames of a loaded machine (20 s).
  local one="" first second tries
  for tries in 1 2 3; do
    click_at "$undo_x" "$undo_y"
    xdotool mousemove --window "$WID" 600 450
    for _ in $(tries 66); do
      sleep 0.3
      shot_window
      first="$(darkest_at $(((ax + bx) / 2)) "$ay")"
      second="$(darkest_at $(((bx + cx) / 2)) $(((by + cy) / 2)))"
      [ "$second" -ge 120 ] && break
    done
    [ "$second" -ge 120 ] && break
  done
  [ "$first" -lt 120 ] && [ "$second" -ge 120 ] && one=1
  # The darkest grey of Undo's icon tells a greyed button (nothing to undo:
  # the clicks were never recorded) from presses that went astray.
  [ -n "$one" ] || fail "one press of Undo did not take back the last click only (first edge $first, second $second, $tries presses; darkest grey of Undo's icon $(darkest_at "$undo_x" "$undo_y"))"
  for i in 2 3; do
    click_at "$undo_x" "$undo_y"
    xdotool mousemove --window "$WID" 600 450
    sleep 0.5
  done
  local gone=""
  for _ in $(tries 30); do
    sleep 0.3
    shot_window
    if [ "$(darkest_at $(((ax + bx) / 2)) "$ay")" -ge 120 ] && [ "$(darkest_at $(((bx + cx) / 2)) $(((by + cy) / 2)))" -ge 120 ]; then
      gone=1
      break
    fi
  done
  [ -n "$gone" ] || fail "three presses of Undo left thread of the path"
  request_close "$WID"
  expect_exit_zero
}

shot_window() {
  import -window "$WID" "$WORK/shot.png"
  convert "$WORK/shot.png" "$WORK/shot.ppm"
}
# The darkest pixel (grey level) of the 7x7 pixels around window point ($1, $2).
darkest_at() {
  convert "$WORK/shot.png" -crop "7x7+$(($1 - 3))+$(($2 - 3))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:
}

# Where things are: "bar" prints the left end and the row of the longest run
# of the panel border colour near the top (the command bar's top edge),
# "panel" the left end and row of the first long border run in the lower
# left of the window (the freehand panel's top edge), "add" the centre of the fifth
# toolbar button from the bottom (the buttons are filled squares whose left
# margin column, x 8, shows their fill), "finish" the box "x0 y0 x1 y1" of
# the accent-coloured button near the top; "none" when there are none.
cat >"$WORK/find.py" <<'PYEOF'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
border = lambda x, y: px[(y * w + x) * 3:(y * w + x) * 3 + 3] == bytes((190, 190, 190))
if sys.argv[2] == "bar":
    best = None
    for y in range(0, 140):
        run = 0
        for x in range(120, min(w, 1000)):
            run = run + 1 if border(x, y) else 0
            if run >= 400 and (best is None or run > best[2]):
                best = (x - run + 1, y, run)
    print("none" if best is None else "%d %d" % best[:2])
elif sys.argv[2] == "finish":
    xs, ys = [], []
    for y in range(0, 160):
        for x in range(120, w):
            c = px[(y * w + x) * 3:(y * w + x) * 3 + 3]
            if abs(c[0] - 255) <= 2 and abs(c[1] - 135) <= 2 and abs(c[2] - 117) <= 2:
                xs.append(x); ys.append(y)
    print("none" if len(xs) < 100 else "%d %d %d %d" % (min(xs), min(ys), max(xs) + 1, max(ys) + 1))
elif sys.argv[2] == "add":
    fills = (bytes((245, 239, 230)), bytes((32, 25, 20)))
    runs, run = [], 0
    for y in range(h):
        if px[(y * w + 8) * 3:(y * w + 8) * 3 + 3] in fills:
            run += 1
        else:
            if run >= 30:
                runs.append((y - run, y - 1))
            run = 0
    print("none" if len(runs) < 5 else "%d %d" % (29, (runs[-5][0] + runs[-5][1]) // 2))
else:
    found = None
    for y in range(h // 2, h):
        run = 0
        for x in range(40, 500):
            run = run + 1 if border(x, y) else 0
            if run >= 150:
                found = (x - run + 1, y)
                break
        if found:
            break
    print("none" if found is None else "%d %d" % found)
PYEOF

undo_run
TOUCH="$(border_run touch)"
[ "$TOUCH" -ge 400 ] || fail "touch layout: no command bar across the canvas (longest border run $TOUCH)"
DESKTOP="$(border_run desktop)"
[ "$DESKTOP" -lt 400 ] || fail "desktop layout: a bar across the canvas (longest border run $DESKTOP)"
echo "ok: the command bar spans $TOUCH points in the touch layout, none in the desktop layout ($DESKTOP); Finish showed its tick (match $TICK) and Undo removed a drawn path"
