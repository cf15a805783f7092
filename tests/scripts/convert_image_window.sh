#!/usr/bin/env bash
# The picture-to-stitches wizard in the real editor under a virtual X server:
# File ▸ "Convert image to stitches…" (the scripted open dialog answering with
# a 400 × 200 PNG: a red disc and a blue bar on white) opens the wizard; Next
# leads to the colours, where clicks on the ground, the disc and the bar (found
# in a screenshot) pick their exact pixel colours; the white colour is skipped,
# Next twice reaches the fourth step, "Create stitches" is pressed once the
# trace has landed, and Ctrl+S saves two fills in exactly (255, 0, 0) and
# (0, 0, 255) within the 100 × 50 mm design. The wizard is opened once more
# and the window closed: exit 0. $1 = the tolvane binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
ANSWER="$WORK/answer"
use_dialog_answers
PICTURE="$WORK/picture.png"
SAVED="$WORK/converted.tlvds"

PYTHONPATH="$(dirname "$0")/lib" "$PY" - "$PICTURE" <<'PYEOF'
import sys
from png_picture import write_png
W, H = 400, 200
rows = []
for y in range(H):
    row = []
    for x in range(W):
        c = (255, 255, 255)
        if (x - 100) ** 2 + (y - 100) ** 2 <= 60 ** 2:
            c = (255, 0, 0)
        if 240 <= x < 360 and 80 <= y < 120:
            c = (0, 0, 255)
        row.append(c)
    rows.append(row)
write_png(sys.argv[1], rows)
PYEOF
printf '%s\n' "$PICTURE" >"$ANSWER"
start_editor

# find <what>: reads the window from a fresh screenshot. "buttons" prints the
# centres of the lowest row of two or more enabled buttons ("x y" a line),
# "picture" the centres of the red disc and blue bar and a ground point
# ("x y" each), "swatch" the centre of the white swatch in the step column.
find_in_shot() {
  shot
  "$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, H, what = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
raw = subprocess.run(["convert", shot, "-crop", f"{W}x{H}+{X}+{Y}", "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
px = lambda x, y: tuple(raw[(y * W + x) * 3:(y * W + x) * 3 + 3])
BUTTON = (245, 239, 230)
if what == "buttons":
    for y in range(H - 2, 0, -1):
        runs, start = [], None
        for x in range(W):
            on = all(abs(a - b) <= 1 for a, b in zip(px(x, y), BUTTON))
            if on and start is None: start = x
            if not on and start is not None:
                if x - start > 20: runs.append((start, x))
                start = None
        if runs:
            for a, b in runs: print(X + (a + b) // 2, Y + y)
            sys.exit(0)
    sys.exit(1)
def box(colour, x0=0, x1=W):
    pts = [(x, y) for y in range(0, H, 2) for x in range(x0, x1, 2) if px(x, y) == colour]
    if len(pts) < 20: return None
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)
if what == "picture":
    red, blue = box((255, 0, 0)), box((0, 0, 255))
    if not red or not blue: sys.exit(1)
    print(X + (red[0] + red[2]) // 2, Y + (red[1] + red[3]) // 2)
    print(X + (blue[0] + blue[2]) // 2, Y + (blue[1] + blue[3]) // 2)
    print(X + red[0] + 4, Y + red[1] + 4)
    sys.exit(0)
if what == "swatch":
    # The rightmost white in the window is the swatch in the step column.
    right = next((x for x in range(W - 1, W // 2, -1)
                  if any(px(x, y) == (255, 255, 255) for y in range(0, H, 2))), None)
    if right is None: sys.exit(1)
    b = box((255, 255, 255), right - 30, right + 1)
    if not b or b[2] - b[0] > 40 or right - b[0] > 28: sys.exit(1)
    print(X + b[2], Y + (b[1] + b[3]) // 2)
    sys.exit(0)
PYEOF
}
click_screen() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  xdotool mouseup 1
  # Away again, so that no button is drawn hovered in the next screenshot.
  xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
}
# wait_buttons <n>: polls until the footer shows n enabled buttons; sets BUTTONS.
wait_buttons() { wait_for_buttons "$1" find_in_shot buttons; }
press() {
  local bx by
  read -r bx by <<<"$(printf '%s\n' "$BUTTONS" | sed -n "${1}p")"
  click_screen "$bx" "$by"
}
open_wizard() {
  local _
  for _ in 1 2 3; do
    click_at 20 10
    click_at 60 $((33 + 6 * 16))
    wait_buttons 2 && return 0
  done
  fail "File ▸ Convert image to stitches… showed no wizard"
}

open_wizard
# Prepare: Next (shown once the working grid is built) leads to the colours,
# where Back takes the first place and Next waits, disabled, for colours.
NEXT_X="$(printf '%s\n' "$BUTTONS" | sed -n 1p | cut -d' ' -f1)"
on_colours() { wait_buttons 2 && [ "$(printf '%s\n' "$BUTTONS" | sed -n 1p | cut -d' ' -f1)" -lt "$NEXT_X" ]; }
for _ in 1 2 3; do
  press 1
  on_colours && break
done
on_colours || fail "Next did not lead to the colours"

PICK="$(find_in_shot picture)" || fail "the picture is not shown"
read -r RX RY BX BY GX GY <<<"$(echo $PICK)"
click_screen "$GX" "$GY"
click_screen "$RX" "$RY"
click_screen "$BX" "$BY"
SW=""
for _ in $(seq 120); do
  SW="$(find_in_shot swatch)" && break
  sleep 0.5
done
[ -n "$SW" ] || fail "no white colour was picked"
read -r SX SY <<<"$SW"
click_screen $((SX + 16)) "$SY"

wait_buttons 3 || fail "the colours step lost its buttons"
press 2
wait_buttons 3 || fail "the refine step shows no buttons"
press 2
# Stitching: "Create stitches" is enabled (three buttons) once tracing ended.
wait_buttons 3 || fail "Create stitches never became available"
press 2
for _ in $(seq 120); do
  find_in_shot buttons >/dev/null || break
  sleep 0.5
done

printf '%s\n' "$SAVED" >"$ANSWER"
save_until_written "$SAVED"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved design does not hold the two fills"
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["objects"]
colours = sorted(tuple(o["thread_color"]) for o in objs)
print("objects", colours)
assert colours == [(0, 0, 255), (255, 0, 0)], "a red and a blue fill"
xs, ys = [], []
def walk(v):
    if isinstance(v, dict):
        if set(v) >= {"x", "y"} and all(isinstance(v[k], (int, float)) for k in ("x", "y")):
            xs.append(v["x"]); ys.append(v["y"])
        for w in v.values(): walk(w)
    elif isinstance(v, list):
        if len(v) == 2 and all(isinstance(k, (int, float)) for k in v):
            xs.append(v[0]); ys.append(v[1])
        for w in v: walk(w)
for o in objs:
    walk(o.get("subpaths", [])); walk(o.get("extra_subpaths", [])); walk(o.get("segments", []))
assert xs and ys, "outlines found"
w, h = max(xs) - min(xs), max(ys) - min(ys)
print("extent", w, h)
# Disc and bar span x 40 to 360 of 400 px (80 mm of 100) and y 40 to 160 of 200 px (30 mm of 50).
assert abs(w - 80.0) <= 1.0 and abs(h - 30.0) <= 0.5, "the picture at 100 x 50 mm"
PYEOF

# Closing the window with the wizard open ends cleanly.
printf '%s\n' "$PICTURE" >"$ANSWER"
open_wizard
request_close "$WID"
expect_exit_zero
echo "ok: the wizard turned the picture into a red and a blue fill at 100 x 50 mm"
