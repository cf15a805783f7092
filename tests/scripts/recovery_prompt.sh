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

# The dialog's panel centred on the window, and its buttons on its last row
# (Discard the second).
found=""
for _ in $(tries 100); do
  import -window root "$WORK/shot.png"
  if BOX="$("$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT")" &&
    BUTTONS="$(dialog_buttons)"; then
    found=1
    break
  fi
  sleep 0.2
done
[ -n "$found" ] || fail "no recovery dialog with two buttons on screen"
read -r LEFT TOP RIGHT BOTTOM <<<"$BOX"
read -r DX DY <<<"$(echo "$BUTTONS" | sed -n 2p)"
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
for _ in $(tries 100); do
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
