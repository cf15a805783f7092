#!/usr/bin/env bash
# Starts the real editor with a design given on the command line, under a
# virtual X server with software OpenGL and a scripted file dialog (a zenity
# stand-in on PATH that answers with a prepared path): the title names the
# design, Ctrl+Shift+S writes it to a new path whose bytes the codec reads
# back to the same design (the file was written by the design writer, so an
# unchanged design is written byte for byte), the recent list names the new
# file first, and a close request on the unchanged design exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$WORK/bin" "$WORK/designs"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$WORK/designs/rose.tlvds"
TARGET="$WORK/designs/copy of rose.tlvds"

# The scripted dialog: every file dialog answers with $TARGET and logs its
# arguments; everything else (the version probe) succeeds.
cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
echo "\$@" >>"$WORK/dialogs.log"
case "\$*" in
  *--file-selection*) printf '%s\n' "$TARGET" ;;
esac
exit 0
ZEOF
chmod +x "$WORK/bin/zenity"
export PATH="$WORK/bin:$PATH"

"$BIN" "$WORK/designs/rose.tlvds" >"$WORK/app.log" 2>&1 &
APID=$!

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  [ -f "$WORK/dialogs.log" ] && cat "$WORK/dialogs.log"
  exit 1
}

WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no window titled ... Tolvane appeared"

titled=""
for _ in $(tries 200); do
  NAME="$(xdotool getwindowname "$WID")"
  if [ "$NAME" = "rose.tlvds — Tolvane" ]; then titled=1; break; fi
  sleep 0.1
done
[ -n "$titled" ] || fail "window title is '$NAME'"

# Ctrl+Shift+S: the save-as dialog answers with the new path. Held across
# frames as a hand does; tried again while the keys may have come before
# the focus (a second save-as writes the same bytes again).
eval "$(xdotool getwindowgeometry --shell "$WID")"
xdotool mousemove $((X + 200)) $((Y + 200))
written=""
for _ in 1 2 3 4 5; do
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.5
  xdotool keydown ctrl
  xdotool keydown shift
  sleep 0.3
  xdotool key s
  sleep 0.3
  xdotool keyup shift
  xdotool keyup ctrl
  for _ in $(tries 30); do
    [ -s "$TARGET" ] && break
    sleep 0.1
  done
  if [ -s "$TARGET" ]; then written=1; break; fi
done
[ -n "$written" ] || fail "Ctrl+Shift+S wrote no file"
grep -q -- "--save" "$WORK/dialogs.log" || fail "no save dialog was shown"
# The dialog opens in the design's folder with its name proposed.
grep -qF -- "--filename=$WORK/designs/rose.tlvds" "$WORK/dialogs.log" || fail "the dialog did not propose rose.tlvds in its folder"
cmp -s "$TARGET" "$WORK/designs/rose.tlvds" || fail "the saved file differs from the design"
ls -A "$WORK/designs" | grep -q '\.tmp$' && fail "a temporary file was left behind"

# The title follows the new file; the recent list names it first.
titled=""
for _ in $(tries 100); do
  NAME="$(xdotool getwindowname "$WID")"
  if [ "$NAME" = "copy of rose.tlvds — Tolvane" ]; then titled=1; break; fi
  sleep 0.1
done
[ -n "$titled" ] || fail "window title after save as is '$NAME'"
"$PY" - "$APPDATA/tolvane/recent.json" "$TARGET" "$WORK/designs/rose.tlvds" <<'PYEOF' || fail "recent.json is wrong"
import json, sys
with open(sys.argv[1]) as f:
    paths = json.load(f)
sys.exit(0 if paths == [sys.argv[2], sys.argv[3]] else 1)
PYEOF

# A close request on the unchanged design ends the editor with status 0.
request_close "$WID"
expect_exit_zero
echo "ok: opened from the command line, titled, Ctrl+Shift+S wrote the same design, recent list updated, closed with 0"
