#!/usr/bin/env bash
# The picture-to-stitches wizard's outline overlay on a picture of many
# small regions, in the real editor under a virtual X server: a 3000 × 3000
# checker of red and blue (16-pixel squares in the top half, 10-pixel ones
# below) is opened with File ▸ "Convert image to stitches…"; its two colours
# are picked from the zoomed original, "Smallest feature" is set to none and
# the Stitching step's trace awaited; with "Split view" off the result
# fills the pane. At the fitted zoom and at two closer ones, once the
# overlay has been drawn:
# - every 40-pixel strip of the pane (across and down) that shows the
#   picture holds outline pixels: no part of the overlay is left undrawn;
# - no outline pixel lies more than 1 pixel outside the picture;
# - the editor stops drawing frames (the overlay asks for no more).
# A close request then ends the editor with status 0.
# $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
ANSWER="$WORK/answer"
use_dialog_answers
PICTURE="$WORK/checker.png"
convert -size 32x32 xc:red -fill blue -draw "rectangle 16,0 31,15" -draw "rectangle 0,16 15,31" "$WORK/cell16.png"
convert -size 20x20 xc:red -fill blue -draw "rectangle 10,0 19,9" -draw "rectangle 0,10 9,19" "$WORK/cell10.png"
convert -size 3000x1500 tile:"$WORK/cell16.png" -size 3000x1500 tile:"$WORK/cell10.png" -append \
  -define png:color-type=2 "$PICTURE"
printf '%s\n' "$PICTURE" >"$ANSWER"
start_editor
source "$(dirname "$0")/lib/convert_image_wizard.sh"

# pane_read <what> <x0> <x1>: reads the pane between those screen columns
# from a fresh screenshot (its rows: up and down from a row inside it to the
# modal's ground).
#   "colour_points": an inner point of pure red and one of pure blue.
#   "overlay": "ok" when every 40-pixel strip of the pane showing the
#     picture holds outline pixels and none lies more than 1 pixel outside
#     the picture; else what is wrong.
pane_read() {
  shot
  "$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$@" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, H, what = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
x0, x1 = int(sys.argv[7]) - X, int(sys.argv[8]) - X
raw = subprocess.run(["convert", shot, "-crop", f"{W}x{H}+{X}+{Y}", "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
px = lambda x, y: tuple(raw[(y * W + x) * 3:(y * W + x) * 3 + 3])
MODAL = (251, 246, 238)
mid = (x0 + x1) // 2
top = bottom = H // 2
while top > 0 and px(x0 + 6, top - 1) != MODAL: top -= 1
while bottom < H - 1 and px(x0 + 6, bottom + 1) != MODAL: bottom += 1
x0, x1, top, bottom = x0 + 2, x1 - 2, top + 2, bottom - 2
if what == "colour_points":
    found = []
    for colour in ((255, 0, 0), (0, 0, 255)):
        best = None
        for y in range(top + 4, bottom - 4, 3):
            for x in range(x0 + 4, x1 - 4, 3):
                if all(px(x + i, y + j) == colour for i in (-3, 0, 3) for j in (-3, 0, 3)):
                    best = (x, y)
                    break
            if best: break
        if not best: sys.exit(1)
        found.append(best)
    for x, y in found: print(X + x, Y + y)
    sys.exit(0)
dark = lambda c: max(c) < 45
picture = lambda c: not dark(c) and (c[0] > c[1] + 50 or c[2] > c[1] + 50)
pic = [(x, y) for y in range(top, bottom + 1) for x in range(x0, x1 + 1) if picture(px(x, y))]
if len(pic) < 1000:
    print(f"the pane shows no picture ({len(pic)} pixels)"); sys.exit(0)
px0, py0 = min(p[0] for p in pic), min(p[1] for p in pic)
px1, py1 = max(p[0] for p in pic), max(p[1] for p in pic)
lines = [(x, y) for y in range(top, bottom + 1) for x in range(x0, x1 + 1) if dark(px(x, y))]
outside = [(x, y) for x, y in lines if x < px0 - 1 or x > px1 + 1 or y < py0 - 1 or y > py1 + 1]
if outside:
    print(f"{len(outside)} outline pixels outside the picture ({px0},{py0})-({px1},{py1}), first at {outside[0]}")
    sys.exit(0)
rows, cols = set(y for _, y in lines), set(x for x, _ in lines)
bare = []
for a in range(py0, py1 + 1, 40):
    if not any(y in rows for y in range(a, min(a + 40, py1 + 1))): bare.append(f"rows {a}-{min(a + 39, py1)}")
for a in range(px0, px1 + 1, 40):
    if not any(x in cols for x in range(a, min(a + 40, px1 + 1))): bare.append(f"columns {a}-{min(a + 39, px1)}")
if bare:
    print(f"no outlines in {', '.join(bare)} of the picture ({px0},{py0})-({px1},{py1})"); sys.exit(0)
print("ok", len(lines), px0, py0, px1, py1)
PYEOF
}

# pane_span <n>: the screen columns "x0 x1" of the n-th pane.
pane_span() { printf '%s\n' "$PANES" | sed -n "${1}p" | cut -d' ' -f1,2; }
# read_panes: the panes' spans ($PANES) and the "Split view" label ($SPLIT_LABEL).
read_panes() {
  local got _
  for _ in $(tries 120); do
    if got="$(find_in_shot panes)"; then
      local count
      count="$(printf '%s\n' "$got" | head -n1)"
      if [ "$count" = "$1" ]; then
        PANES="$(printf '%s\n' "$got" | sed -n "2,$((count + 1))p")"
        SPLIT_LABEL="$(printf '%s\n' "$got" | tail -n1)"
        return 0
      fi
    fi
    sleep 0.25
  done
  fail "the preview does not show $1 pane(s)"
}
# wheel_over <x> <y> <clicks>: wheel notches towards the viewer (zoom in).
wheel_over() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click --repeat "$3" --delay 120 4
  sleep 0.3
  xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
}
# overlay_whole <what>: waits until the overlay of the single pane is drawn
# whole and inside the picture, then until the editor draws no more frames.
overlay_whole() {
  local a b got="" _ before
  read -r a b <<<"$(pane_span 1)"
  for _ in $(tries 120); do
    got="$(pane_read overlay "$a" "$b")"
    [ "${got%% *}" = ok ] && break
    sleep 0.5
  done
  [ "${got%% *}" = ok ] || fail "$1: $got"
  echo "ok: $1: the overlay is drawn whole and inside the picture ($got)"
  sleep 1
  frames_drawn
  before="$FRAMES"
  sleep 3
  frames_drawn
  [ "$FRAMES" -le $((before + 1)) ] || fail "$1: the editor drew $((FRAMES - before)) frames in 3 s at rest"
}

open_wizard
press 1
wait_state waiting "Next did not lead to the colours"
read_panes 2
# The squares are too small to pick at the fitted zoom: the original is
# zoomed in first, and an inner point of each colour picked.
read -r A B <<<"$(pane_span 1)"
wheel_over $(((A + B) / 2)) $((Y + HEIGHT / 2)) 8
points=""
for _ in $(tries 60); do
  points="$(pane_read colour_points "$A" "$B")" && break
  points=""
  sleep 0.25
done
[ -n "$points" ] || fail "no pure red and blue squares in the zoomed original"
read -r RX RY BX BY <<<"$(echo $points)"
click_screen "$RX" "$RY"
click_screen "$BX" "$BY"
wait_swatch 255,0,0
wait_swatch 0,0,255
wait_state colours "the colours step shows no Next"
press 2
wait_state refine "Next did not lead to the refine step"
smallest_feature_none
press 2
wait_state ready "the checker's trace did not land"

# The result alone, fitted to the whole preview.
read_panes 2
click_screen $SPLIT_LABEL
read_panes 1
overlay_whole "at the fitted zoom"
read -r A B <<<"$(pane_span 1)"
wheel_over $(((A + B) / 2)) $((Y + HEIGHT / 2)) 2
overlay_whole "zoomed in once"
wheel_over $(((A + B) / 2)) $((Y + HEIGHT / 2 + 60)) 3
overlay_whole "zoomed in twice"

request_close "$WID"
expect_exit_zero
echo "ok: the checker's outlines are drawn whole at three zooms and stay inside the picture"
