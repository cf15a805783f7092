#!/usr/bin/env bash
# The palette selector of the thread palette panel in the real editor under a
# virtual X server, with the installed chart ("PES machine chart (64
# colours)", longer than the selector) chosen: in a window 1280 and then 1600
# points wide, the selector's label ends in "…" (its last marks are three
# dots on the text's baseline, not a letter cut through) before the arrow.
# A close request ends the editor with status 0.
# $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs

# label_end: reads the selector in the latest screenshot: "dots" when the
# label ends in three dots, else what it ends in. The selector is the widest
# run of the recessed frame colour on the rows just under the palette
# panel's top border, right of the tabs.
label_end() {
  local top
  top="$(canvas_bottom)"
  [ "$top" -lt "$HEIGHT" ] || { echo "no palette panel"; return 0; }
  "$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$top" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, top = sys.argv[1], *map(int, sys.argv[2:6])
rows = 40
raw = subprocess.run(["convert", shot, "-crop", f"{W}x{rows}+{X}+{Y + top + 1}", "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
px = lambda x, y: tuple(raw[(y * W + x) * 3:(y * W + x) * 3 + 3])
FRAME = (245, 239, 230)
best = None
for y in range(rows):
    x = 0
    while x < W:
        if px(x, y) != FRAME:
            x += 1
            continue
        a = x
        while x < W and px(x, y) == FRAME: x += 1
        if x - a >= 100 and a > 60 and (best is None or x - a > best[1] - best[0]):
            best = (a, x, y)
if not best:
    print("no selector"); sys.exit(0)
a, b, y = best
# The frame's rows: up and down from the row found while its left end holds.
t = y
while t > 0 and px(a + 1, t - 1) == FRAME: t -= 1
e = y
while e < rows - 1 and px(a + 1, e + 1) == FRAME: e += 1
dark = lambda x, yy: sum(px(x, yy)) < 330
cols = [x for x in range(a, b) if any(dark(x, yy) for yy in range(t, e + 1))]
if not cols:
    print("an empty label"); sys.exit(0)
# Marks: runs of columns holding dark pixels; the arrow is the last one.
marks = []
for x in cols:
    if marks and x == marks[-1][1] + 1: marks[-1][1] = x
    else: marks.append([x, x])
marks = marks[:-1]
if len(marks) < 4:
    print(f"{len(marks)} marks"); sys.exit(0)
def rows_of(m):
    return [yy for yy in range(t, e + 1) if any(dark(x, yy) for x in range(m[0], m[1] + 1))]
last = marks[-3:]
heights = [len(rows_of(m)) for m in last]
widths = [m[1] - m[0] + 1 for m in last]
bottoms = [max(rows_of(m)) for m in last]
text_bottom = max(max(rows_of(m)) for m in marks[:-3])
if all(h <= 4 for h in heights) and all(w <= 4 for w in widths) and len(set(bottoms)) == 1 and \
        abs(bottoms[0] - text_bottom) <= 1:
    print("dots")
else:
    print(f"marks of heights {heights}, widths {widths}, bottoms {bottoms} (text bottom {text_bottom})")
PYEOF
}

for width in 1280 1600; do
  launch_editor
  if [ "$WIDTH" != "$width" ]; then
    # The display is 1600 pixels wide: the window moves to its left edge.
    xdotool windowmove "$WID" 0 0 windowsize "$WID" "$width" 720
    for _ in $(tries 40); do
      eval "$(xdotool getwindowgeometry --shell "$WID")"
      [ "$WIDTH" = "$width" ] && [ "$X" = 0 ] && break
      sleep 0.25
    done
    [ "$WIDTH" = "$width" ] || fail "the window stays $WIDTH points wide"
  fi
  xdotool mousemove --window "$WID" 5 300
  got=""
  for _ in $(tries 60); do
    shot
    got="$(label_end)"
    [ "$got" = dots ] && break
    sleep 0.5
  done
  [ "$got" = dots ] || fail "at $width points the palette selector's label does not end in …: $got"
  echo "ok: at $width points the palette selector's label ends in …"
  request_close "$WID"
  expect_exit_zero
done
