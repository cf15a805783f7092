#!/usr/bin/env bash
# Tapped arrow keys in the real editor under a virtual X server, on a busy
# machine: the editor opens a design of 300 small objects (its frames are
# slow on a loaded machine) with the first selected (Select tool); three taps of the right arrow, each held 50 ms, 300 ms
# apart, move that object by exactly 3 mm and leave the other where it was
# (Ctrl+S writes the design back to its file, which says so). The machine is
# loaded to four times its cores with stress-ng when it is installed (only
# then is it a check of slow frames; without it the note says so). A close
# request then ends the editor with status 0. $1 = the tolvane binary, $2 =
# the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
DESIGN="$WORK/grid.tlvds"
"$PY" "$SRC/tests/scripts/lib/grid_design.py" "$DESIGN" 300 0
use_refusing_dialogs

LOAD=""
trap '[ -n "$LOAD" ] && kill "$LOAD" 2>/dev/null; [ -n "$APID" ] && kill "$APID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT

launch_editor "$DESIGN"
xdotool mousemove --window "$WID" 700 650
SETTLE_GAP=1 SETTLE_LIMIT=120 settle_window

if command -v stress-ng >/dev/null; then
  stress-ng --cpu $((4 * $(nproc))) --timeout 300 >/dev/null 2>&1 &
  LOAD=$!
  sleep 2
else
  echo "note: stress-ng is not installed; the taps come on an unloaded machine"
fi

# The taps come from one process with the X test extension, so that each is
# held 50 ms at the server whatever the load (separate xdotool runs started
# on a loaded machine hold a key for as long as the next one takes to
# start).
xdotool windowfocus "$WID" 2>/dev/null || true
sleep 0.5
"$PY" - <<'PYEOF'
import time
from Xlib import X, XK, display
from Xlib.ext import xtest
d = display.Display()
right = d.keysym_to_keycode(XK.string_to_keysym("Right"))
for i in range(3):
    if i:
        time.sleep(0.25)
    xtest.fake_input(d, X.KeyPress, right)
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.KeyRelease, right)
    d.sync()
PYEOF

if [ -n "$LOAD" ]; then
  kill "$LOAD" 2>/dev/null || true
  wait "$LOAD" 2>/dev/null || true
  LOAD=""
fi
SETTLE_GAP=1 SETTLE_LIMIT=120 settle_window
cp "$DESIGN" "$WORK/before.tlvds"
save_until file_differs "$DESIGN" "$WORK/before.tlvds" || fail "Ctrl+S did not write the moved design"

"$PY" - "$WORK/before.tlvds" "$DESIGN" <<'PYEOF' || fail "the taps did not move the selected object by 3 mm"
import json, sys
before, after = (json.load(open(p))["objects"] for p in sys.argv[1:])
def x(o):
    return o["segments"][0]["p0"][0], o["segments"][0]["p0"][1]
(ax, ay), (bx, by) = x(before[0]), x(after[0])
print(f"the selected object moved by {bx - ax:.3f}, {by - ay:.3f} mm")
assert abs(by - ay) < 1e-4 and abs(bx - ax - 3.0) < 1e-3
assert x(before[1]) == x(after[1]), "the other object moved"
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: three taps of the right arrow moved the selected object by 3 mm"
