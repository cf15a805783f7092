#!/usr/bin/env bash
# A large design in the real editor under a virtual X server: a machine file
# of 500,000 stitches given on the command line comes in as manual objects;
# a save (Ctrl+S), Ctrl+A, then the Right arrow ten times, each nudge
# showing in the window; Ctrl+Z ten times, each showing too, and a second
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

# A checksum of the editor window's pixels.
window_sum() { import -window "$WID" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

# settle_window: waits up to 60 s for the window to stop changing (two
# looks 0.5 s apart alike), so that a change seen later is the next key's.
settle_window() {
  local a b _
  a="$(window_sum)"
  for _ in $(seq 120); do
    sleep 0.5
    b="$(window_sum)"
    [ "$a" = "$b" ] && return 0
    a="$b"
  done
}

# step <keys> <what>: the keys (xdotool key names; ctrl held for "ctrl+"),
# then up to 60 s for the window to show a change; none fails.
step() {
  local before _ after
  settle_window
  before="$(window_sum)"
  xdotool windowfocus "$WID" 2>/dev/null || true
  case "$1" in
    ctrl+*)
      xdotool keydown ctrl
      sleep 0.1
      xdotool key "${1#ctrl+}"
      ;;
    *) xdotool key "$1" ;;
  esac
  for _ in $(seq 300); do
    [ "$(window_sum)" != "$before" ] && break
    sleep 0.2
  done
  after="$(window_sum)"
  case "$1" in ctrl+*) xdotool keyup ctrl ;; esac
  [ "$after" != "$before" ] || fail "$2 changed nothing in the window"
}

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
    for __ in $(seq 300); do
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
for k in 1 2 3 4 5 6 7 8 9 10; do step Right "the nudge number $k"; done
save_as nudged.tlvds
read -r count moved <<<"$(points nudged.tlvds)"
[ "$moved" != "$first" ] || fail "ten nudges left the first point at $first"

# A key whose release comes late on a loaded machine repeats like a held
# key: each nudge it made is a step of its own, and as many Ctrl+Z take
# them all back.
NUDGES="$("$PY" - "$first" "$moved" <<'PYEOF'
import json, sys
def x_of(point):
    p = point.get("p", point) if isinstance(point, dict) else point
    return p[0] if isinstance(p, list) else p["x"]
print(round(x_of(json.loads(sys.argv[2])) - x_of(json.loads(sys.argv[1]))))
PYEOF
)"
[ "$NUDGES" -ge 10 ] || fail "ten presses of Right moved the first point by $NUDGES mm"
for k in $(seq "$NUDGES"); do step ctrl+z "Ctrl+Z number $k"; done
save_as undone.tlvds
cmp -s "$WORK/before.tlvds" "$WORK/undone.tlvds" || fail "the save after ten Ctrl+Z differs from the one before the nudges"

request_close "$WID"
expect_exit_zero
echo "ok: a machine file of 500,000 stitches nudged ten times and brought back by ten Ctrl+Z"
