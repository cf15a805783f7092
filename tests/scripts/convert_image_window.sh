#!/usr/bin/env bash
# The picture-to-stitches wizard in the real editor under a virtual X server:
# File ▸ "Convert image to stitches…" (the scripted open dialog answering with
# a 400 × 200 PNG: a red disc and a blue bar on white) opens the wizard; Next
# leads to the colours, where the preview shows the original beside the
# result and "Split view" switches between that and the result alone; clicks
# on the original's ground, disc and bar (found in a screenshot) pick their
# exact pixel colours; the white colour is skipped, Next reaches the refine
# step, where an Erase drag across the result's disc darkens it and Ctrl+Z
# brings it back, while a drag over the original pans; Next reaches the
# fourth step, where the traced outlines show over the result, and "Create
# stitches" is pressed once the trace has landed; in the Technical view the
# red and the blue fill each
# overlap the picture scaled onto them (by ImageMagick, without smoothing) by
# at least 0.9 of their union, and Ctrl+S saves two fills in exactly
# (255, 0, 0) and (0, 0, 255) within the 100 × 50 mm design. The wizard is
# opened once more on a picture that is mostly noise, where the ground's
# colour is picked and taken out again with its row's Remove button (its
# swatch goes, the others stay), "Smallest feature" is set to none (so the
# noise is slow to trace), and the window closed while "Tracing…" shows:
# exit 0, no sanitizer or crash report.
# $1 = the tolvane binary.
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
# The second picture is slow to trace on any machine: the same disc and bar
# on white above 1600 x 1200 pixels of random colours (the working grid of a
# 100 mm design is 1,600 pixels across, so each pixel stays one), which,
# with nothing absorbed as speckle, become hundreds of thousands of regions.
NOISY="$WORK/noisy.png"
convert -seed 49 -size 1600x1600 xc:white +antialias -fill red -draw "circle 320,200 320,60" \
  -fill blue -draw "rectangle 960,140 1439,259" \( -size 1600x1200 xc: +noise Random \) -geometry +0+400 \
  -composite "$NOISY"
printf '%s\n' "$PICTURE" >"$ANSWER"
start_editor

source "$(dirname "$0")/lib/convert_image_wizard.sh"
# split_view_check: on the colours step, before any colour is picked, the
# preview shows the working picture ("Original", pure red) on the left and
# the result (the picture dimmed, no labels yet) on the right; "Split view"
# off leaves one dimmed pane, on again both (each fitted anew).
split_view_check() {
  wait_panes 2 10 01 "the colours step does not show the original beside the dimmed result"
  click_screen $SPLIT_LABEL
  wait_panes 1 0 1 "Split view off does not leave the result alone"
  click_screen $SPLIT_LABEL
  wait_panes 2 10 01 "Split view on does not bring the original back"
}
# to_fourth_step <ground>: from the first step (Next, shown once the working
# grid is built) to the colours, where the disc and the bar (and, unless
# <ground> is "keep", the ground) are picked by clicks on the original; the
# ground's colour is then skipped ("skip": the split view, the brush and the
# panning are checked on the way) or removed ("remove": its swatch goes
# once the colours are read again, and "Smallest feature" is set to none on
# the refine step); then Next twice.
to_fourth_step() {
  press 1
  wait_state waiting "Next did not lead to the colours"
  if [ "$1" = skip ]; then
    split_view_check
  else
    wait_panes 2 10 01 "the colours step does not show the original beside the dimmed result"
  fi
  local pick
  pick="$(find_in_shot picture)" || fail "the picture is not shown"
  read -r RX RY BX BY GX GY <<<"$(echo $pick)"
  [ "$1" != keep ] && click_screen "$GX" "$GY"
  click_screen "$RX" "$RY"
  click_screen "$BX" "$BY"
  wait_swatch 255,0,0
  wait_swatch 0,0,255
  if [ "$1" = skip ]; then
    wait_swatch 255,255,255
    click_row_button 255,255,255 1
  elif [ "$1" = remove ]; then
    wait_swatch 255,255,255
    click_row_button 255,255,255 2
    # The palette is read again after a removal, so the list may be
    # rebuilt over a few frames: wait for white gone with red and blue kept.
    local _ gone="" kept=""
    for _ in $(tries 150); do
      if ! find_in_shot swatch 255,255,255 >/dev/null; then
        gone=1
        if find_in_shot swatch 255,0,0 >/dev/null && find_in_shot swatch 0,0,255 >/dev/null; then
          kept=1
          break
        fi
      fi
      sleep 0.25
    done
    [ -n "$gone" ] || fail "Remove left the white swatch in the palette"
    [ -n "$kept" ] || fail "Remove took more than the white colour"
  fi
  wait_state colours "the colours step shows no Next"
  press 2
  wait_state refine "Next did not lead to the refine step"
  if [ "$1" = skip ]; then
    brush_and_undo
    original_pans_check
  elif [ "$1" = remove ]; then
    smallest_feature_none
  fi
  press 2
}
# brush_and_undo: on the refine step the labels lie over the dimmed picture
# in the result pane (the right one); an Erase drag across the disc there
# leaves it dark, and Ctrl+Z brings the red back (so the rest of the run
# sews the disc whole).
brush_and_undo() {
  local a b _p _d disc
  read -r a b _p _d <<<"$(printf '%s
' "$PANES" | tail -n1)"
  for _ in $(tries 120); do
    disc="$(find_in_shot disc "$a" "$b")" && break
    sleep 0.25
  done
  [ -n "$disc" ] || fail "the disc's labels do not show in the result pane"
  local RX RY
  read -r RX RY <<<"$disc"
  local wx=$((RX - X)) wy=$((RY - Y)) red now _ dx
  for _ in $(tries 120); do
    shot
    red="$(lum "$wx" "$wy")"
    [ "$red" -gt 30 ] && break
    sleep 0.25
  done
  [ "$red" -gt 30 ] || fail "the disc's labels do not show on the refine step (luminance $red)"
  xdotool mousemove $((RX - 30)) "$RY"
  sleep 0.2
  xdotool mousedown 1
  for dx in $(seq -24 6 30); do
    sleep 0.1
    xdotool mousemove $((RX + dx)) "$RY"
  done
  sleep 0.2
  xdotool mouseup 1
  xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
  for _ in $(tries 120); do
    shot
    now="$(lum "$wx" "$wy")"
    [ "$now" -lt $((red / 2)) ] && break
    sleep 0.25
  done
  [ "$now" -lt $((red / 2)) ] || fail "an Erase drag across the disc left it lit (luminance $now, before $red)"
  hold_ctrl_key z
  for _ in $(tries 120); do
    shot
    now="$(lum "$wx" "$wy")"
    [ "$now" -ge $((red - 4)) ] && break
    sleep 0.25
  done
  [ "$now" -ge $((red - 4)) ] || fail "Ctrl+Z did not bring the disc back (luminance $now, before $red)"
}
# wait_original_disc <from> <dx> <what failed>: polls until the original's
# disc lies dx points (±8) right of screen column <from>.
wait_original_disc() {
  local a b _p _d got x _
  read -r a b _p _d <<<"$(printf '%s\n' "$PANES" | head -n1)"
  for _ in $(tries 60); do
    if got="$(find_in_shot disc "$a" "$b")"; then
      read -r x _ <<<"$got"
      [ $((x - $1 - $2)) -ge -8 ] && [ $((x - $1 - $2)) -le 8 ] && return 0
    fi
    sleep 0.25
  done
  echo "the original's disc is at ${x:-?}, wanted $(($1 + $2))"
  fail "$3"
}
# original_pans_check: on the refine step a primary drag over the original
# pans the view (of both panes) instead of brushing: the disc follows the
# pointer by 42 points, and back.
original_pans_check() {
  local a b _p _d got x y
  read -r a b _p _d <<<"$(printf '%s\n' "$PANES" | head -n1)"
  got="$(find_in_shot disc "$a" "$b")" || fail "the original pane shows no disc"
  read -r x y <<<"$got"
  drag_across "$x" "$y" 42
  wait_original_disc "$x" 42 "a primary drag over the original did not pan it"
  drag_across $((x + 42)) "$y" -42
  wait_original_disc "$x" 0 "the original did not pan back"
}

open_wizard
to_fourth_step skip
# "Create stitches" is offered once the trace has landed; the traced
# outlines (of the disc and the bar) are drawn thin and dark over the result,
# not over the original.
wait_state ready "Create stitches never became available"
outlines_check() {
  local a b _p _d left right n
  read -r a b _p _d <<<"$(printf '%s\n' "$PANES" | head -n1)"
  left="$(find_in_shot dark "$a" "$b")" || fail "the original pane cannot be read"
  read -r a b _p _d <<<"$(printf '%s\n' "$PANES" | tail -n1)"
  for n in $(tries 60); do
    right="$(find_in_shot dark "$a" "$b")" && [ "$right" -gt 300 ] && break
    sleep 0.25
  done
  echo "dark outline pixels: original $left, result $right"
  [ "$right" -gt 300 ] || fail "no traced outlines over the result"
  [ "$left" -lt 20 ] || fail "dark lines over the original"
}
outlines_check
FOOTER_Y="$(printf '%s\n' "$BUTTONS" | head -n1 | cut -d' ' -f2)"
press 2
# The wizard closes: its footer row goes, in two looks running (a frame
# drawn while the button's press is handled may show a footer that cannot
# be read).
gone=0
for _ in $(tries 120); do
  if got="$(find_in_shot state)" && [ "$(printf '%s\n' "$got" | sed -n 2p | cut -d' ' -f2)" = "$FOOTER_Y" ]; then
    gone=0
  else
    gone=$((gone + 1))
    [ "$gone" -ge 2 ] && break
  fi
  sleep 0.25
done
[ "$gone" -ge 2 ] || fail "the wizard did not close after Create stitches"

# The Technical view draws the fills flat in their thread colours: ImageMagick
# scales the picture (without smoothing) onto them, placed by the box the
# disc and the bar span together, and compares the red and the blue areas:
# each overlaps by at least 0.9 of their union. iou_check prints both
# overlaps and succeeds when both reach 0.9; the check is repeated until
# they do, as the fills may still be drawing when the wizard has gone.
iou_check() {
  local box
  shot
  box="$("$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$(canvas_bottom)" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, bottom = sys.argv[1], *map(int, sys.argv[2:6])
# The canvas: right of the toolbar, left of the side panel, above the palette.
x0, x1, y0, y1 = 60, W - 400, 40, bottom
raw = subprocess.run(["convert", shot, "-crop", f"{x1 - x0}x{y1 - y0}+{X + x0}+{Y + y0}", "+repage", "-depth", "8",
                      "rgb:-"], capture_output=True, check=True).stdout
w = x1 - x0
pts = [(i % w, i // w) for i in range(len(raw) // 3) if tuple(raw[i * 3:i * 3 + 3]) in ((255, 0, 0), (0, 0, 255))]
if not pts: sys.exit(1)
xs, ys = [p[0] for p in pts], [p[1] for p in pts]
# The disc and the bar span picture columns 40 to 360 and rows 40 to 160.
scale = (max(xs) - min(xs) + 1) / 320.0
left, top = X + x0 + min(xs) - 40 * scale, Y + y0 + min(ys) - 40 * scale
print(round(left), round(top), round(400 * scale), round(200 * scale))
PYEOF
)" || { echo "no red or blue fill on the canvas"; return 1; }
  local bx by bw bh colour
  read -r bx by bw bh <<<"$box"
  convert "$PICTURE" -filter point -resize "${bw}x${bh}!" "$WORK/expected.png"
  convert "$WORK/shot.png" -crop "${bw}x${bh}+${bx}+${by}" +repage "$WORK/seen.png"
  for colour in red blue; do
    local hex='#FF0000'
    [ "$colour" = blue ] && hex='#0000FF'
    for f in expected seen; do
      convert "$WORK/$f.png" -alpha off -fill black +opaque "$hex" -fill white -opaque "$hex" "$WORK/$f-$colour.png"
    done
    local a b xor
    a="$(convert "$WORK/expected-$colour.png" -format '%[fx:int(mean*w*h+0.5)]' info:)"
    b="$(convert "$WORK/seen-$colour.png" -format '%[fx:int(mean*w*h+0.5)]' info:)"
    xor="$(compare -metric AE "$WORK/expected-$colour.png" "$WORK/seen-$colour.png" null: 2>&1 | cut -d' ' -f1)" || true
    "$PY" -c "import sys; a, b, x = map(float, sys.argv[1:4]); iou = (a + b - x) / (a + b + x); print('$colour IoU', round(iou, 3)); sys.exit(0 if iou >= 0.9 else 1)" \
      "$a" "$b" "$xor" || return 1
  done
}
iou_matched=""
for _ in $(tries 40); do
  if iou_check; then
    iou_matched=1
    break
  fi
  sleep 0.5
done
[ -n "$iou_matched" ] || fail "the fills do not match the picture"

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

# Closing the window while "Tracing…" shows ends cleanly: exit status 0 and
# no sanitizer report. The noise keeps the trace running for many seconds
# even in an optimised build, so the first look at the fourth step sees it.
printf '%s\n' "$NOISY" >"$ANSWER"
open_wizard
to_fourth_step remove
wait_state tracing "the fourth step did not show Tracing… for the noisy picture"
request_close "$WID"
expect_exit_zero
if grep -q "Sanitizer" "$WORK/app.log"; then fail "a sanitizer report"; fi
if ls "$APPDATA/tolvane/crash/"crash-*.log >/dev/null 2>&1; then fail "a crash report was written"; fi
echo "ok: the wizard turned the picture into a red and a blue fill at 100 x 50 mm"
