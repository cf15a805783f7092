#!/usr/bin/env bash
# Starts the real editor with a recovery copy left by an editor that ended,
# under a virtual X server with software OpenGL: the dialog "Recover unsaved
# work?" is drawn over the canvas, its Discard button deletes that copy (and
# only that one: the copy of an editor that still runs stays), the dialog
# goes, and a close request then ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
PY=/usr/bin/python3
source "$(dirname "$0")/lib/virtual_display.sh"
"$PY" -c 'import Xlib' || { echo "missing python3-xlib"; exit 1; }

WORK="$(mktemp -d)"
XPID=""
APID=""
LPID=""
cleanup() {
  [ -n "$APID" ] && kill "$APID" 2>/dev/null || true
  [ -n "$LPID" ] && kill "$LPID" 2>/dev/null || true
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_virtual_display "$WORK" 1600x1000x24

export LIBGL_ALWAYS_SOFTWARE=1
export APPDATA="$WORK/appdata"
accept_terms "$APPDATA"
export ASAN_OPTIONS="detect_leaks=0"
REC="$APPDATA/tolvane/recovery"
mkdir -p "$REC"
NOW="$(date +%s)"
printf '{"version":35,"objects":[]}' >"$REC/recovery-ended1.tlvds"
printf '{\n  "original_path": "/designs/rose.tlvds",\n  "saved_at": %s\n}' "$((NOW - 300))" >"$REC/recovery-ended1.meta.json"
printf '{"version":35,"objects":[]}' >"$REC/recovery-running1.tlvds"
# The other editor still runs: it holds its lock (one process, so that
# killing it releases the lock and leaves nothing behind).
"$PY" -c 'import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.flock(f, fcntl.LOCK_EX)
time.sleep(600)' "$REC/recovery-running1.lock" >/dev/null 2>&1 &
LPID=$!
sleep 0.3

"$BIN" >"$WORK/app.log" 2>&1 &
APID=$!

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no window titled Tolvane appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"

# The dialog's panel, in the theme's window colour (251, 246, 238), centred
# on the window: find its extent along the window's middle row and near its
# left edge, then the two buttons (245, 239, 230) on its last row.
found=""
for _ in $(seq 100); do
  import -window root "$WORK/shot.png"
  if BOX="$("$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, H = sys.argv[1], *map(int, sys.argv[2:])
def pixels(w, h, x, y):
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    px = {}
    for line in out.splitlines()[1:]:
        pos, rest = line.split(":", 1)
        cx, cy = map(int, pos.split(","))
        rgb = rest.strip().split(")")[0].strip("(").split(",")[:3]
        px[(cx, cy)] = tuple(int(float(v)) for v in rgb)
    return px
def near(c, ref, tol=2):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))
PANEL, BUTTON = (251, 246, 238), (245, 239, 230)
# The stretch of panel colour around the window's centre, with gaps of text
# in it: the toolbar and the side panel (dimmed under the dialog, and in the
# window's colour before the dialog shows) stay out of it.
def extent(hits, centre, gap=40):
    hits = sorted(hits)
    near_centre = [v for v in hits if abs(v - centre) <= gap]
    if not near_centre: return None
    lo = hi = near_centre[0]
    for v in hits:
        if lo <= v <= hi: continue
        if v > hi and v - hi <= gap: hi = v
    for v in reversed(hits):
        if v < lo and lo - v <= gap: lo = v
    return lo, hi
row = pixels(W, 1, X, Y + H // 2)
span = extent([x for (x, _), c in row.items() if near(c, PANEL)], W // 2)
if not span or span[1] - span[0] < 200: sys.exit(1)
left, right = span
col = pixels(1, H, X + left + 3, Y)
span = extent([y for (_, y), c in col.items() if near(c, PANEL)], H // 2)
if not span: sys.exit(1)
top, bottom = span
# The buttons: runs of the button colour on rows above the bottom edge.
for y in range(bottom - 6, top, -1):
    line = pixels(right - left, 1, X + left, Y + y)
    runs, start = [], None
    for x in range(right - left + 1):
        on = near(line.get((x, 0), (0, 0, 0)), BUTTON, 1)
        if on and start is None: start = x
        if not on and start is not None:
            if x - start > 20: runs.append((start, x))
            start = None
    if len(runs) >= 2:
        (a0, a1), (b0, b1) = runs[0], runs[1]
        print(left, right, top, bottom, X + left + (b0 + b1) // 2, Y + y)
        sys.exit(0)
sys.exit(1)
PYEOF
)"; then
    found=1
    break
  fi
  sleep 0.2
done
[ -n "$found" ] || fail "no recovery dialog with two buttons on screen"
read -r LEFT RIGHT TOP BOTTOM DX DY <<<"$BOX"
PANEL_W=$((RIGHT - LEFT))
[ "$PANEL_W" -ge 340 ] && [ "$PANEL_W" -le 420 ] || fail "dialog is $PANEL_W px wide"
[ -f "$REC/recovery-ended1.tlvds" ] || fail "the copy went before an answer"

xdotool mousemove "$DX" "$DY"
sleep 0.3
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1

# The copy and its meta file go one after the other: wait for both.
gone=""
for _ in $(seq 100); do
  if [ ! -e "$REC/recovery-ended1.tlvds" ] && [ ! -e "$REC/recovery-ended1.meta.json" ]; then gone=1; break; fi
  sleep 0.1
done
[ ! -e "$REC/recovery-ended1.tlvds" ] || fail "Discard did not delete the offered copy"
[ ! -e "$REC/recovery-ended1.meta.json" ] || fail "Discard left the meta file"
[ -e "$REC/recovery-running1.tlvds" ] || fail "Discard deleted the copy of an editor that still runs"

# The dialog is gone: the panel colour no longer fills the window's middle.
sleep 0.5
import -window root "$WORK/after.png"
CX=$((X + WIDTH / 2 - 100))
PIX="$(convert "$WORK/after.png" -crop "1x1+$CX+$((Y + HEIGHT / 2 - 40))" -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:)"
read -r R G B <<<"$PIX"
[ $((R > 249 && G > 244 && B > 236)) = 0 ] || fail "the dialog is still drawn ($PIX)"

request_close "$WID"
expect_exit_zero
echo "ok: recovery dialog ${PANEL_W} px wide, Discard removed the ended editor's copy only, closed with status 0"
