#!/usr/bin/env bash
# The touch layout's command bar in the real editor under a virtual X
# server: with "ui_mode": "touch" in preferences.json a framed row of
# buttons spans the top of the canvas; without it (desktop) there is none.
# Each run ends with a close request and exit status 0. $1 = the tolvane
# binary.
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

# run_editor <ui_mode>: starts the editor with that layout, prints the
# longest border run near the top of the canvas, and closes it.
border_run() {
  printf '{"ui_mode": "%s"}\n' "$1" >"$PREFS"
  "$BIN" >"$WORK/app.log" 2>&1 &
  APID=$!
  WID="$(timeout 60 xdotool search --sync --pid "$APID" | head -n1)" || true
  [ -n "$WID" ] || fail "no editor window appeared"
  local best=0 run
  for _ in $(seq 30); do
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

TOUCH="$(border_run touch)"
[ "$TOUCH" -ge 400 ] || fail "touch layout: no command bar across the canvas (longest border run $TOUCH)"
DESKTOP="$(border_run desktop)"
[ "$DESKTOP" -lt 400 ] || fail "desktop layout: a bar across the canvas (longest border run $DESKTOP)"
echo "ok: the command bar spans $TOUCH points in the touch layout, none in the desktop layout ($DESKTOP)"
