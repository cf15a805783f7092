#!/usr/bin/env bash
# An editor at rest draws nothing, in the real binary under a virtual X
# server. It opens a design of 300 small objects (tatami fills, running and
# zigzag lines) and counts its frames in a file (TOLVANE_FRAME_COUNT_FILE).
# Once the design is on the screen and the editor has come to rest, the
# pointer leaves the window: for the next 8 s no frame is drawn. Ctrl+A and
# one tap of the right arrow then move the design; nothing more is typed,
# and the recovery copy of the moved design is still written within 60 s (a
# sleeping editor wakes for it); after that the editor draws nothing again.
# A close request and "Don't save" then end it with status 0. $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs
DESIGN="$WORK/grid.tlvds"
"$PY" "$(dirname "$0")/lib/grid_design.py" "$DESIGN" 300
export TOLVANE_FRAME_COUNT_FILE="$WORK/frames"

frames() { cat "$TOLVANE_FRAME_COUNT_FILE" 2>/dev/null || echo 0; }
# Processor ticks of the editor so far (every thread).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$APID/stat"; }
# still_for <seconds>: waits up to two minutes for the editor to rest for
# that long: no frame drawn and next to no processor time used (work on
# other threads, such as stitching, draws nothing until it ends).
still_for() {
  local want="$1" last now ticks since _
  local quiet=$(( $(getconf CLK_TCK) / 10 ))  # a tenth of a second a second
  last="$(frames)"
  ticks="$(cpu_ticks)"
  since=0
  for _ in $(tries 120); do
    sleep 1
    now="$(frames)"
    if [ "$now" = "$last" ] && [ $(($(cpu_ticks) - ticks)) -le "$quiet" ]; then
      since=$((since + 1))
      [ "$since" -ge "$want" ] && return 0
    else
      since=0
      last="$now"
    fi
    ticks="$(cpu_ticks)"
  done
  return 1
}
# pointer_away: the pointer to the display's corner, outside the window.
pointer_away() { xdotool mousemove 1 1; }

launch_editor "$DESIGN"
wait_for_canvas
pointer_away
still_for 3 || fail "the editor never stopped drawing after the design came in ($(frames) frames)"

sleep 2
before="$(frames)"
sleep 8
after="$(frames)"
[ "$after" = "$before" ] || fail "an idle editor drew $((after - before)) frames in 8 s"

# One nudge: Ctrl+A, then the right arrow tapped once.
xdotool windowfocus "$WID" 2>/dev/null || true
sleep 0.5
xdotool keydown ctrl sleep 0.2 key a sleep 0.2 keyup ctrl
sleep 0.5
xdotool keydown Right sleep 0.05 keyup Right
pointer_away
nudged_at="$(date +%s)"
copy=""
for _ in $(tries 650); do
  copy="$(recovery_copies | head -n1)"
  [ -n "$copy" ] && break
  sleep 0.1
done
[ -n "$copy" ] || fail "no recovery copy was written within 65 s of the nudge"
for _ in $(tries 50); do
  [ -s "${copy%.tlvds}.meta.json" ] && break
  sleep 0.1
done
"$PY" - "$DESIGN" "$copy" <<'PYEOF' || fail "the recovery copy does not hold the moved design"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:])
a, b = before["objects"][0]["segments"][0]["p0"], after["objects"][0]["segments"][0]["p0"]
dx, dy = b[0] - a[0], b[1] - a[1]
assert abs(dy) < 1e-4 and abs(dx - 1.0) < 1e-3, f"moved by {dx}, {dy}"
PYEOF
echo "note: the recovery copy came $(($(date +%s) - nudged_at)) s after the nudge"

still_for 3 || fail "the editor kept drawing after the recovery copy was written"
before="$(frames)"
sleep 5
after="$(frames)"
[ "$after" = "$before" ] || fail "the editor drew $((after - before)) frames in 5 s after the recovery copy"

# The moved design is unsaved: the close request asks, and "Don't save"
# ends the editor.
request_close "$WID"
wait_for_dialog 3 || fail "closing the moved design showed no quit dialog"
press_button 2
expect_exit_zero
echo "ok: an idle editor drew no frames and still wrote the recovery copy of a nudge"
