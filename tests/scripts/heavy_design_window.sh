#!/usr/bin/env bash
# Opens a heavy design in the real editor under a virtual X server: a fill
# whose outline and hole have 4,000 curved segments between them, and a
# reference picture of 12000 x 9000 pixels. The window keeps answering while
# the fill is stitched and the picture decoded:
#   - Ctrl+- pressed as soon as the window shows zooms out: the top ruler's
#     marks change (the ruler shows neither stitches nor pictures);
#   - in the Preview view (the Technical view shows fills as flat areas
#     whatever their stitches), the picture (blue) and the fill's stitches
#     (red thread) then appear;
#   - a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log" 2>/dev/null || true
  exit 1
}

# The fixture: a solid blue picture written row by row (cheap to make, slow
# to decode), and the design that shows it next to the fill.
"$PY" - "$WORK" <<'PYEOF'
import json, math, os, struct, sys, zlib
work = sys.argv[1]
w, h = 12000, 9000
row = b"\x00" + bytes((0, 80, 255)) * w
comp = zlib.compressobj(1)
data = bytearray()
for _ in range(h):
    data += comp.compress(row)
data += comp.flush()
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
picture = os.path.join(work, "huge.png")
with open(picture, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
    f.write(chunk(b"IDAT", bytes(data)))
    f.write(chunk(b"IEND", b""))

def ring(cx, cy, r, n, ccw):
    def at(i):
        a = (1 if ccw else -1) * 2 * math.pi * i / n
        rr = r + 0.6 * math.sin(i * 1.7)
        return (cx + rr * math.cos(a), cy + rr * math.sin(a))
    segs = []
    for i in range(n):
        p0, p3 = at(i), at(i + 1)
        mx, my = (p0[0] + p3[0]) / 2, (p0[1] + p3[1]) / 2
        ox, oy = cx + (mx - cx) * 1.003, cy + (my - cy) * 1.003
        segs.append({"p0": list(p0), "p1": [(p0[0] + 2 * ox) / 3, (p0[1] + 2 * oy) / 3],
                     "p2": [(p3[0] + 2 * ox) / 3, (p3[1] + 2 * oy) / 3], "p3": list(p3)})
    return segs

props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
outline, hole = ring(30, 0, 25, 2000, True), ring(30, 0, 10, 2000, False)
fill = {
    "id": 1, "name": "Curved fill", "visible": True,
    "stitch_style": {"Fill": {"algorithm": {"Parallel": {"spacing_mm": 0.4, "angle_deg": 30.0}},
                              "inset_mm": 0.0, "use_inset": False}},
    "segments": outline, "node_modes": ["Smooth"] * len(outline), "meta_nodes": [],
    "anchor_props": [props] * len(outline), "thread_color": [220, 30, 30], "thread_color_source": None,
    "closed": True, "fill_center": None, "start_point": None, "end_point": None,
    "extra_subpaths": [{"segments": hole, "node_modes": ["Smooth"] * len(hole), "meta_nodes": [],
                        "anchor_props": [props] * len(hole), "closed": True}],
    "manual_points": [], "shape": None, "random_seed": 2654435769, "generator_id": None,
    "tie_override": None, "force_trim_after": False,
}
design = {
    "version": 35, "selected_idx": None, "objects": [fill],
    "references": [{"path": picture, "opacity": 1.0, "position_mm": [-40.0, 0.0], "scale": [0.01, 0.01],
                    "rotation": 0.0, "visible": True, "above_stitches": False}],
    "hoops": [], "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
    "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                          "repeats": 2},
                 "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False},
}
with open(os.path.join(work, "heavy.tlvds"), "w") as f:
    json.dump(design, f)
PYEOF

"$BIN" "$WORK/heavy.tlvds" >"$WORK/app.log" 2>&1 &
APID=$!
WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"
PANEL=$((WIDTH - 384))

# The top ruler's band (below the 20-point menu bar), as a hash of its pixels.
ruler_print() {
  import -window root "$WORK/ruler.png"
  convert "$WORK/ruler.png" -crop "$((PANEL - 160))x10+$((X + 120))+$((Y + 23))" +repage rgb:- | md5sum | cut -d' ' -f1
}
# Pixels of the canvas (left of the panel, below the rulers) that are the
# picture's blue, and that are thread red.
canvas_colours() {
  import -window root "$WORK/canvas.png"
  convert "$WORK/canvas.png" -crop "$((PANEL - 80))x$((HEIGHT - 100))+$((X + 60))+$((Y + 40))" +repage \
    -depth 8 rgb:- | "$PY" -c '
import sys
b = sys.stdin.buffer.read()
blue = red = 0
for i in range(0, len(b) - 2, 3):
    r, g, bl = b[i], b[i + 1], b[i + 2]
    if bl > 200 and r < 60 and g < 130:
        blue += 1
    elif r > g + 60 and r > bl + 60:
        red += 1
print(blue, red)
'
}

# The first frames: the canvas is drawn (it stays dark until then).
wait_for_canvas
BEFORE="$(ruler_print)"

# Ctrl+- at once, held across frames as a hand does; the ruler must change.
xdotool windowfocus "$WID" 2>/dev/null || true
xdotool keydown ctrl
sleep 0.2
xdotool key minus
sleep 0.2
xdotool keyup ctrl
CHANGED=0
for i in $(seq 600); do
  if [ "$(ruler_print)" != "$BEFORE" ]; then
    CHANGED=1
    break
  fi
  # A key that came before the window had the focus is sent again.
  if [ $((i % 50)) = 0 ]; then
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool keydown ctrl; sleep 0.2; xdotool key minus; sleep 0.2; xdotool keyup ctrl
  fi
  sleep 0.1
done
[ "$CHANGED" = 1 ] || fail "the zoom key did not change the ruler within a minute"
read -r BLUE_AT_ZOOM RED_AT_ZOOM < <(canvas_colours)
echo "at the zoom: blue $BLUE_AT_ZOOM, red $RED_AT_ZOOM"

# The Preview view: "Preview" in the view-mode switch at the canvas's
# lower right, clicked until the flat fill area of the Technical view is
# gone or the stitches show.
click_at $((PANEL - 118)) $((HEIGHT - 28))

# Then the picture and the stitches come (generous: a loaded machine, a
# sanitized build).
SHOWN=0
for _ in $(seq 1200); do
  read -r BLUE RED < <(canvas_colours)
  # The x axis and the "Display options" button hold about 3,000 red
  # pixels; the fill's thread at this zoom several times that.
  if [ "$BLUE" -gt 2000 ] && [ "$RED" -gt 10000 ]; then
    SHOWN=1
    break
  fi
  sleep 0.2
done
[ "$SHOWN" = 1 ] || fail "the picture and the stitches did not both appear (blue $BLUE, red $RED)"
echo "shown: blue $BLUE, red $RED"

request_close "$WID"
expect_exit_zero
echo "PASS"
