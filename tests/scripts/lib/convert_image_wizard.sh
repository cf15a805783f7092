# Sourced by the window scripts of the picture-to-stitches wizard, after
# virtual_display.sh and prepare_editor_run: reading the wizard from
# screenshots and driving its steps.

# find_in_shot <what>: reads the window from a fresh screenshot.
#   "state": the wizard's footer and step column as one word, then the centres
#     of the footer's enabled buttons ("x y" a line). The footer is the lowest
#     row of enabled buttons. The words: "busy" (Cancel alone), "prepare" (Next and
#     Cancel side by side), "waiting" (Back and Cancel with Next greyed
#     between), "tracing" (Back and Cancel with the wide "Create stitches"
#     greyed between: "Tracing…" shows), "ready" (Back, the wide "Create
#     stitches", Cancel), "colours" (Back, Next, Cancel and swatches in the
#     step column), "refine" (the same without swatches).
#   "picture": the centres of the red disc and the blue bar and a ground point.
#   "swatch <r,g,b>": the right edge and middle of that colour's swatch in the
#     step column.
#   "row_button <r,g,b> <n>": a point on the n-th button right of that
#     swatch (1: Skip, 2: Remove).
#   "panes": what the preview shows, read along a row near the panes' bottom
#     edge: the number of panes, then a line per pane "x0 x1 <pure> <dim>"
#     with its screen span and whether it shows the disc's pure red (the
#     untinted picture or the labels) and the picture's red dimmed (the
#     result under no labels), then the centre of the "Split view" label.
#   "disc <x0> <x1>": the red disc's inner point between those screen columns.
#   "dark <x0> <x1>": how many pixels of the pane between those screen
#     columns are near black (the traced outlines' dark grey).
# Each step is told from the one before it, so that a screenshot taken
# before a click was handled is never read as its outcome.
find_in_shot() {
  shot
  "$PY" - "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$@" <<'PYEOF'
import subprocess, sys
shot, X, Y, W, H, what = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
raw = subprocess.run(["convert", shot, "-crop", f"{W}x{H}+{X}+{Y}", "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
px = lambda x, y: tuple(raw[(y * W + x) * 3:(y * W + x) * 3 + 3])
BUTTON = (245, 239, 230)
def row_runs(y):
    runs, start = [], None
    for x in range(W):
        on = all(abs(a - b) <= 1 for a, b in zip(px(x, y), BUTTON))
        if on and start is None: start = x
        if not on and start is not None:
            if x - start > 20: runs.append((start, x))
            start = None
    return runs
def footer():
    # The lowest enabled button (Cancel always is) marks the footer; a
    # framed button's lowest rows are its frame, so the row with the most
    # buttons among the lowest few is read.
    for y in range(H - 2, 0, -1):
        if row_runs(y):
            return max(((r, row_runs(r)) for r in range(y, max(0, y - 8), -1)), key=lambda t: len(t[1]))
    return None, []
def box(colour, x0=0, x1=W, y0=0, y1=H):
    pts = [(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 2) if px(x, y) == colour]
    if len(pts) < 20: return None
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)
def inner(colour, b):
    # The point of that colour nearest to the middle of its box, with the
    # same colour all around it.
    cx, cy = (b[0] + b[2]) // 2, (b[1] + b[3]) // 2
    best = None
    for y in range(b[1], b[3] + 1, 2):
        for x in range(b[0], b[2] + 1, 2):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if (best is None or d < best[0]) and all(px(x + i, y + j) == colour for i in (-3, 0, 3) for j in (-3, 0, 3)):
                best = (d, x, y)
    return best[1], best[2]
if what == "disc":
    x0, x1 = int(sys.argv[7]) - X, int(sys.argv[8]) - X
    red = box((255, 0, 0), x0, x1)
    if not red: sys.exit(1)
    x, y = inner((255, 0, 0), red)
    print(X + x, Y + y)
    sys.exit(0)
if what == "dark":
    x0, x1 = int(sys.argv[7]) - X, int(sys.argv[8]) - X
    fy, _ = footer()
    # The pane's rows: up and down from a row inside it to the modal's ground.
    top = bottom = fy - 60
    while top > 0 and px(x0 + 6, top - 1) != (251, 246, 238): top -= 1
    while bottom < fy and px(x0 + 6, bottom + 1) != (251, 246, 238): bottom += 1
    print(sum(1 for y in range(top, bottom + 1) for x in range(x0, x1) if max(px(x, y)) < 45))
    sys.exit(0)
if what == "picture":
    red, blue = box((255, 0, 0)), box((0, 0, 255))
    if not red or not blue: sys.exit(1)
    for colour, b in (((255, 0, 0), red), ((0, 0, 255), blue)):
        x, y = inner(colour, b)
        print(X + x, Y + y)
    print(X + red[0] + 4, Y + red[1] + 4)
    sys.exit(0)
fy, runs = footer()
if fy is None: sys.exit(1)
MODAL = (251, 246, 238)
def pane_spans():
    # The panes along a row 60 points above the footer: the stretches that
    # are not the modal's ground, from the modal's left edge to the step
    # column (the first stretch of ground wider than the gap between panes).
    y = fy - 60
    spans, start, x = [], None, 0
    while x < W and px(x, y) != MODAL: x += 1
    while x < W:
        ground = px(x, y) == MODAL
        if not ground and start is None: start = x
        if ground and start is not None:
            spans.append((start, x))
            start = None
            g = x
            while x < W and px(x, y) == MODAL: x += 1
            if x - g > 20: break
            continue
        x += 1
    return [s for s in spans if s[1] - s[0] > 100]
def panes_right():
    # The panes end well left of the step column; anything else is a
    # screenshot that cannot be read (the query fails and is asked again).
    spans = pane_spans()
    if not spans or spans[-1][1] > runs[-1][1] - 250: sys.exit(1)
    return spans[-1][1]
# A swatch: the rightmost patch of its colour above the footer, in the step
# column (right of the panes; its right edge is the footer's), small and square.
def swatch(colour):
    right = runs[-1][1]
    left = panes_right() + 1
    pts = [(x, y) for y in range(0, fy - 8, 2) for x in range(left, right, 2) if px(x, y) == colour]
    if not pts: return None
    mx = max(p[0] for p in pts)
    near = [p for p in pts if p[0] >= mx - 30]
    xs, ys = [p[0] for p in near], [p[1] for p in near]
    b = min(xs), min(ys), max(xs), max(ys)
    return b if len(near) >= 20 and b[2] - b[0] <= 24 and b[3] - b[1] <= 24 else None
if what == "swatch":
    b = swatch(tuple(int(v) for v in sys.argv[7].split(",")))
    if not b: sys.exit(1)
    print(X + b[2], Y + (b[1] + b[3]) // 2)
    sys.exit(0)
if what == "row_button":
    # The n-th button right of the swatch on its row: read where the row's
    # buttons show whole (above or below their labels), the line with the
    # most of them near the swatch.
    b = swatch(tuple(int(v) for v in sys.argv[7].split(",")))
    if not b: sys.exit(1)
    n = int(sys.argv[8])
    best = None
    for y in range(max(0, b[1] - 8), min(fy - 8, b[3] + 12)):
        found = [r for r in row_runs(y) if r[0] > b[2]]
        if len(found) >= n and (best is None or len(found) > len(best[1])):
            best = (y, found)
    if not best: sys.exit(1)
    a, e = best[1][n - 1]
    print(X + (a + e) // 2, Y + best[0])
    sys.exit(0)
if what == "panes":
    spans = pane_spans()
    if not spans: sys.exit(1)
    print(len(spans))
    for a, b in spans:
        pure = dim = False
        for y in range(0, fy - 8, 2):
            for x in range(a, b, 2):
                r, g, bl = px(x, y)
                pure = pure or (r, g, bl) == (255, 0, 0)
                dim = dim or (60 <= r <= 80 and g <= 8 and bl <= 8)
        print(X + a, X + b, int(pure), int(dim))
    # The label: the dark text right under the first pane, left end.
    a = spans[0][0]
    y = fy - 60
    while y < fy and px(a + 4, y) != MODAL: y += 1
    rows = [r for r in range(y, min(fy, y + 40)) if any(sum(px(x, r)) < 300 for x in range(a, a + 120))]
    if not rows: sys.exit(1)
    first = [rows[0]]
    for r in rows[1:]:
        if r != first[-1] + 1: break
        first.append(r)
    cols = [x for x in range(a, a + 120) for r in first if sum(px(x, r)) < 300]
    print(X + (min(cols) + max(cols)) // 2, Y + (first[0] + first[-1]) // 2)
    sys.exit(0)
if what == "grabs":
    # The sliders' grabs in the step column, top to bottom: the grab's
    # centre and how far its left edge lies from its frame's.
    GRAB = (110, 103, 96)
    blobs = []
    for y in range(0, fy - 8):
        x = panes_right() + 1
        while x < runs[-1][1]:
            if px(x, y) != GRAB:
                x += 1
                continue
            a = x
            while px(x, y) == GRAB: x += 1
            # Text drawn over a grab splits its rows: a run joins the grab
            # it overlaps on the row above.
            blob = next((b for b in blobs if b[3] == y - 1 and a < b[1] and x > b[0]), None)
            if blob: blob[0], blob[1], blob[3] = min(blob[0], a), max(blob[1], x), y
            else: blobs.append([a, x, y, y])
    blobs = [b for b in blobs if b[3] - b[2] >= 6]
    if not blobs: sys.exit(1)
    for a, b, top, bottom in blobs:
        y = (top + bottom) // 2
        left = a - 1
        while left > a - 4 and px(left, y) != BUTTON: left -= 1  # the grab's softened edge
        while left > 0 and px(left, y) == BUTTON: left -= 1
        print(X + (a + b) // 2, Y + y, a - left - 1)
    sys.exit(0)
widths = [b - a for a, b in runs]
if len(runs) == 1:
    word = "busy"
elif len(runs) == 2:
    gap = runs[1][0] - runs[0][1]
    word = "prepare" if gap < 30 else "waiting" if gap < 100 else "tracing"
elif len(runs) == 3:
    if widths[1] >= 80: word = "ready"
    elif any(swatch(c) for c in ((255, 255, 255), (255, 0, 0), (0, 0, 255))): word = "colours"
    else: word = "refine"
else:
    sys.exit(1)
print(word)
for a, b in runs: print(X + (a + b) // 2, Y + fy)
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
# wait_state <word> <what failed>: polls (up to 150 screenshots) until the
# wizard shows that state; sets BUTTONS to its footer buttons' centres.
wait_state() {
  local got _
  for _ in $(tries 150); do
    if got="$(find_in_shot state)" && [ "$(printf '%s\n' "$got" | head -n1)" = "$1" ]; then
      BUTTONS="$(printf '%s\n' "$got" | tail -n +2)"
      return 0
    fi
    sleep 0.25
  done
  echo "last state: $(printf '%s\n' "${got:-none}" | head -n1)"
  fail "$2"
}
# wait_swatch <r,g,b>: polls until that colour's swatch shows; sets SWATCH.
wait_swatch() {
  local _
  for _ in $(tries 150); do
    SWATCH="$(find_in_shot swatch "$1")" && return 0
    sleep 0.25
  done
  fail "no swatch of ($1) was picked"
}
press() {
  local bx by
  read -r bx by <<<"$(printf '%s\n' "$BUTTONS" | sed -n "${1}p")"
  click_screen "$bx" "$by"
}
# open_wizard: File ▸ "Convert image to stitches…" (the seventh row of the
# File menu) until the wizard's first step shows.
open_wizard() {
  local _ got
  for _ in 1 2 3; do
    click_at 20 10
    click_at 60 $((33 + 6 * 16))
    for __ in $(tries 40); do
      if got="$(find_in_shot state)" && [ "$(printf '%s\n' "$got" | head -n1)" = prepare ]; then
        BUTTONS="$(printf '%s\n' "$got" | tail -n +2)"
        return 0
      fi
      sleep 0.25
    done
  done
  fail "File ▸ Convert image to stitches… showed no wizard"
}
# click_row_button <r,g,b> <n>: clicks the n-th button of that colour's row.
click_row_button() {
  local at _
  for _ in $(tries 150); do
    at="$(find_in_shot row_button "$1" "$2")" && break
    sleep 0.25
  done
  [ -n "$at" ] || fail "no button $2 on the row of ($1)"
  read -r SX SY <<<"$at"
  click_screen "$SX" "$SY"
}
# wait_panes <count> <pure red per pane> <dimmed red per pane> <what failed>:
# polls until the preview shows that many panes, each with (1) or without
# (0) the disc's pure red and its dimmed red, e.g. wait_panes 2 10 01;
# sets SPLIT_LABEL to the centre of the "Split view" label.
wait_panes() {
  local got _ count pure dim a b p d
  for _ in $(tries 120); do
    if got="$(find_in_shot panes)"; then
      count="$(printf '%s
' "$got" | head -n1)"
      pure="" dim=""
      while read -r a b p d; do
        pure="$pure$p" dim="$dim$d"
      done <<<"$(printf '%s
' "$got" | sed -n "2,$((count + 1))p")"
      if [ "$count" = "$1" ] && [ "$pure" = "$2" ] && [ "$dim" = "$3" ]; then
        SPLIT_LABEL="$(printf '%s
' "$got" | tail -n1)"
        PANES="$(printf '%s
' "$got" | sed -n "2,$((count + 1))p")"
        return 0
      fi
    fi
    sleep 0.25
  done
  echo "last panes: $(printf '%s' "${got:-none}" | tr '\n' ' ')"
  fail "$4"
}

# smallest_feature_none: on the refine step, the "Smallest feature" slider
# (the second of the column's three: brush size, smallest feature,
# smoothing) dragged past its left end, until its grab shows at the start
# of its frame (0 mm: no speckle is absorbed).
smallest_feature_none() {
  local got gx gy gap _ __
  for _ in 1 2 3; do
    for __ in $(tries 60); do
      got="$(find_in_shot grabs)" && [ "$(printf '%s\n' "$got" | wc -l)" = 3 ] && break
      got=""
      sleep 0.25
    done
    [ -n "$got" ] || fail "the refine step shows no three sliders"
    read -r gx gy gap <<<"$(printf '%s\n' "$got" | sed -n 2p)"
    [ "$gap" -le 5 ] && return 0
    drag_across "$gx" "$gy" -$((gap + 60))
    for __ in $(tries 20); do
      got="$(find_in_shot grabs)" && read -r gx gy gap <<<"$(printf '%s\n' "$got" | sed -n 2p)" &&
        [ "$gap" -le 5 ] && return 0
      sleep 0.25
    done
  done
  fail "Smallest feature could not be set to none (its grab stays $gap points in)"
}

# drag_across <x> <y> <dx>: a primary drag from screen point (x, y) dx
# points to the side (either way), in 6-point steps.
drag_across() {
  local step=6 s
  [ "$3" -lt 0 ] && step=-6
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  for s in $(seq 1 $(($3 / step))); do
    sleep 0.1
    xdotool mousemove $(($1 + s * step)) "$2"
  done
  sleep 0.2
  xdotool mouseup 1
  xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
}
