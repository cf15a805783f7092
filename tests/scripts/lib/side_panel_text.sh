# Helpers of the window tests that read the side panel's text, sourced after
# virtual_display.sh once $PANEL (the panel's left edge in window points) is
# known: keys with the focus on the window, a slower click, and the bands of
# text in the panel's column.
shot() { import -window root "$WORK/shot.png"; }
# A key press with the keyboard focus on the window, modifiers held in
# frames of their own.
press_keys() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.4
  if [ "$1" = ctrl ]; then
    xdotool keydown ctrl
    sleep 0.3
    xdotool key "$2"
    sleep 0.3
    xdotool keyup ctrl
  else
    xdotool key "$1"
  fi
  sleep 0.4
}
click_at() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.4
  xdotool mouseup 1
  sleep 0.6
}

# Bands of dark (text) pixels in the panel's column from y = 22 down to
# y = 22 + $1, as "top bottom left right" lines in window points; a band
# ends at a blank row, is at least 4 rows high (lower ones are rules), and
# its left and right edges are those of its dark pixels. With $2 = "columns", the first band is split instead into runs of
# columns separated by 8 or more blank columns ("left right" lines).
text_bands() {
  convert "$WORK/shot.png" -crop "$((384 - 8))x$1+$((X + PANEL + 4))+$((Y + 22))" +repage \
    -colorspace gray -threshold 70% -compress none pbm:- |
    "$PY" -c '
import sys
tokens = sys.stdin.read().split()
w, h = int(tokens[1]), int(tokens[2])
bits = [int(t) for t in tokens[3:3 + w * h]]
rows = [bits[y * w:(y + 1) * w] for y in range(h)]
bands, top = [], None
for y in range(h + 1):
    dark = y < h and any(rows[y])
    if dark and top is None:
        top = y
    if not dark and top is not None:
        # Rules and underlines are lower than any text.
        if y - top >= 4:
            cols = [x for x in range(w) if any(rows[t][x] for t in range(top, y))]
            bands.append((top, y - 1, cols))
        top = None
off_x, off_y = int(sys.argv[1]), int(sys.argv[2])
lines = []
if sys.argv[3] == "columns":
    if bands:
        cols = bands[0][2]
        start = prev = cols[0]
        for c in cols[1:] + [10**9]:
            if c - prev >= 8:
                lines.append("%d %d" % (start + off_x, prev + off_x))
                start = c
            prev = c
else:
    for top, bottom, cols in bands:
        lines.append("%d %d %d %d" % (top + off_y, bottom + off_y, cols[0] + off_x, cols[-1] + off_x))
# One write of every line: a reader that takes the first line and leaves
# (head -n1) must not fail the script, even with Python unbuffered.
try:
    sys.stdout.write("".join(l + "\n" for l in lines))
    sys.stdout.flush()
except BrokenPipeError:
    import os
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
' "$((PANEL + 4))" 22 "${2:-rows}"
}

# open_side_panel_tab <n>: clicks the n-th of the five tab labels, the first
# text band of the panel, waiting up to 30 s for the panel to draw all five.
# The editor draws on input: the pointer moves over the canvas meanwhile.
open_side_panel_tab() {
  local tabs="" k left right strip top bottom
  for k in $(tries 60); do
    xdotool mousemove --window "$WID" $((PANEL / 2 + k % 7)) $((HEIGHT / 2))
    sleep 0.5
    shot
    tabs="$(text_bands 60 columns)"
    [ "$(echo "$tabs" | wc -l)" = 5 ] && break
  done
  [ "$(echo "$tabs" | wc -l)" = 5 ] || fail "five tab labels not found: $tabs"
  read -r left right <<<"$(echo "$tabs" | sed -n "${1}p")"
  strip="$(text_bands 60 | head -n1)"
  read -r top bottom _ _ <<<"$strip"
  click_at $(((left + right) / 2)) $(((top + bottom) / 2))
}
