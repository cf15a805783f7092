#!/usr/bin/env bash
# Peak memory and file times of the real editor on large designs, under a
# virtual X server (software GL):
#   - the design named on the command line is opened; the time until the
#     window's picture stays still ("open_s"), and the peak resident memory
#     (VmHWM) from the start until 10 s after that ("peak_mb");
#   - then Save As (Ctrl+Shift+S, the file dialog answered at once with a
#     new name): the time until the file is in place ("save_as_s");
#   - a close request ends the editor (Don't save is not needed: the design
#     was just saved).
# Designs: "grid" (8,000 objects on a 6 mm grid) and "pixels" (the 256 x 256,
# 64-colour pixel-art part), made by big_designs.py; or a design file.
#
#   big_design_run.sh <tolvane binary> grid|pixels|<file.tlvds> [--no-save]
set -euo pipefail
BIN="$(realpath "$1")"
WHAT="$2"
SAVE=1
[ "${3:-}" = "--no-save" ] && SAVE=0
HERE="$(cd "$(dirname "$0")" && pwd)"

source "$HERE/../tests/scripts/lib/virtual_display.sh"
prepare_editor_run
SAVED="$WORK/saved-as.tlvds"
answer_dialogs_with "$SAVED"

case "$WHAT" in
  grid | pixels)
    DESIGN="$WORK/$WHAT.tlvds"
    "$PY" "$HERE/big_designs.py" "$WHAT" "$DESIGN"
    ;;
  *) DESIGN="$WHAT" ;;
esac

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
hwm_mb() { awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$APID/status"; }

# Whether a dialog panel (the file rows: Open, Save) covers the window's
# centre: the canvas there is never the theme's window colour.
row_shown() {
  shot
  convert "$WORK/shot.png" -crop "300x60+$((X + WIDTH / 2 - 150))+$((Y + HEIGHT / 2 - 30))" +repage -depth 8 rgb:- |
    "$PY" -c '
import sys
b = sys.stdin.buffer.read()
near = lambda i, c: all(abs(b[i + k] - c[k]) <= 2 for k in range(3))
panel = sum(near(i, (251, 246, 238)) for i in range(0, len(b) - 2, 3))
sys.exit(0 if panel > len(b) // 3 * 0.25 else 1)
'
}

T0="$(now)"
launch_editor "$DESIGN"
# Still: no file row, and two window pictures a second apart alike.
ROW=0
for _ in $(seq 600); do
  row_shown || break
  ROW=1
  sleep 0.2
done
SETTLE_GAP=1 SETTLE_LIMIT=600 settle_window
OPEN_S="$(since "$T0")"
sleep 10
PEAK="$(hwm_mb)"
echo "design=$WHAT open_s=$OPEN_S peak_mb=$PEAK open_row_seen=$ROW"

if [ "$SAVE" = 1 ]; then
  xdotool windowfocus "$WID" 2>/dev/null || true
  T1="$(now)"
  xdotool keydown ctrl keydown shift key s keyup shift keyup ctrl
  for _ in $(seq 1200); do
    [ -s "$SAVED" ] && break
    sleep 0.05
  done
  [ -s "$SAVED" ] || fail "Save As wrote no file"
  echo "design=$WHAT save_as_s=$(since "$T1") bytes=$(stat -c %s "$SAVED") peak_mb=$(hwm_mb)"
fi

request_close "$WID"
expect_exit_zero
