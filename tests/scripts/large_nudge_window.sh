#!/usr/bin/env bash
# A large design in the real editor under a virtual X server: a machine file
# of 500,000 stitches given on the command line comes in as manual objects;
# a save (Ctrl+S), Ctrl+A, then the Right arrow five times, each nudge
# showing in the window; Ctrl+Z as often, each showing too, and a second
# save equal byte for byte to the first. A close request then ends the
# editor with status 0. $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/design.tlvds"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

# 500,000 stitches in an EXP file: 1,000 rows of 500 stitches 0.2 mm
# apart, back and forth, each row 0.1 mm below the last (a block of
# 100 x 100 mm).
MACHINE="$WORK/block.exp"
"$PY" - "$MACHINE" <<'PYEOF'
import sys
rows = bytearray()
for r in range(1000):
    step = 2 if r % 2 == 0 else 0xFE  # +2 or -2 as a signed byte
    rows += bytes([step, 0]) * 499
    rows += bytes([0, 1])
open(sys.argv[1], "wb").write(rows)
PYEOF
[ "$(( $(stat -c %s "$MACHINE") / 2 ))" = 500000 ] || fail "the machine file does not hold 500,000 stitches"

# A zenity stand-in answers every file dialog with the target.
ANSWER="$WORK/answer"
printf '%s\n' "$TARGET" >"$ANSWER"
use_dialog_answers
start_editor "$MACHINE"

# Frames of this design are slow: the window counts as still after two
# looks half a second apart alike, and a key has a minute to show.
SETTLE_LIMIT=60
SETTLE_GAP=0.5
STEP_LIMIT=60

# save_as <copy>: Ctrl+S into the target, copied. Ctrl is held until the
# file is there (up to 60 s: a frame of this design is slow in a sanitizer
# build), and the keys are tried again while they may have come before the
# focus.
save_as() {
  local _ __
  rm -f "$TARGET"
  for _ in 1 2 3 4 5; do
    settle_window
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool keydown ctrl
    sleep 0.2
    xdotool key s
    for __ in $(tries 300); do
      [ -s "$TARGET" ] && break
      sleep 0.2
    done
    xdotool keyup ctrl
    if [ -s "$TARGET" ]; then
      # The file is renamed into place whole: wait for the editor to let go.
      settle_window
      cp "$TARGET" "$WORK/$1"
      return 0
    fi
  done
  fail "Ctrl+S wrote no file for $1"
}

# points <copy>: the manual points a save holds, and the first one.
points() {
  "$PY" - "$WORK/$1" <<'PYEOF'
import json, sys
objs = json.load(open(sys.argv[1]))["objects"]
pts = [p for o in objs for p in o.get("manual_points") or []]
print(len(pts), json.dumps(pts[0]) if pts else "-")
PYEOF
}

xdotool mousemove --window "$WID" 700 650
settle_window
save_as before.tlvds
read -r count first <<<"$(points before.tlvds)"
[ "$count" = 500000 ] || fail "the imported design holds $count manual points, not 500000"

# Ctrl+A (the imported objects may already be the selection: the window
# need not change).
settle_window
xdotool windowfocus "$WID" 2>/dev/null || true
xdotool keydown ctrl
sleep 0.3
xdotool key a
sleep 0.3
xdotool keyup ctrl
settle_window
SELECTED_SUM="$(window_sum)"
for k in 1 2 3 4 5; do key_step Right "the nudge number $k"; done
save_as nudged.tlvds
read -r count moved <<<"$(points nudged.tlvds)"
[ "$moved" != "$first" ] || fail "five nudges left the first point at $first"

# A key whose release comes late on a loaded machine repeats like a held
# key, and the nudges of a hold are undone together with a neighbouring
# press: Ctrl+Z is pressed until the window shows the selected design as it
# was before the first nudge, at most once per millimetre moved.
NUDGES="$("$PY" - "$first" "$moved" <<'PYEOF'
import json, sys
def x_of(point):
    p = point.get("p", point) if isinstance(point, dict) else point
    return p[0] if isinstance(p, list) else p["x"]
print(round(x_of(json.loads(sys.argv[2])) - x_of(json.loads(sys.argv[1]))))
PYEOF
)"
[ "$NUDGES" -ge 5 ] || fail "five presses of Right moved the first point by $NUDGES mm"
# key_step waits for the window to be still before its keys: the look
# after each press is taken once it is.
for k in $(seq "$NUDGES"); do
  key_step ctrl+z "Ctrl+Z number $k"
  settle_window
  [ "$(window_sum)" = "$SELECTED_SUM" ] && break
done
save_as undone.tlvds
# A window that looked still before its last frame came may stop the
# presses one short: the saved first point says so.
for _ in 1 2 3; do
  read -r _ back <<<"$(points undone.tlvds)"
  [ "$back" = "$first" ] && break
  key_step ctrl+z "a further Ctrl+Z"
  save_as undone.tlvds
done
cmp -s "$WORK/before.tlvds" "$WORK/undone.tlvds" || {
  diff <(tr ',' '\n' <"$WORK/before.tlvds") <(tr ',' '\n' <"$WORK/undone.tlvds") | head -20
  fail "the save after undoing the nudges differs from the one before them"
}

request_close "$WID"
expect_exit_zero
echo "ok: a machine file of 500,000 stitches nudged five times and brought back by Ctrl+Z"
