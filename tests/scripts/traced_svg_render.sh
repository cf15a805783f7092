#!/usr/bin/env bash
# The picture tracer's SVG drawn by another renderer (rsvg-convert): a
# 300 x 200 picture of three colours on a transparent ground (a red ring
# with a hole holding a blue speck, two green squares touching at a corner,
# a blue ellipse, one-pixel specks here and there) is traced with the least
# smoothing and no overlap. Drawn at its own size, every colour covers its
# pixels of the picture (specks aside) with an intersection over union of
# at least 0.97, and the ring's hole stays empty. Skips (status 77) only when
# rsvg-convert is not installed. $1 = the tolvane binary (the tracer command
# is built in the same tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
TRACE="$BUILD/tests/trace_picture"
[ -x "$TRACE" ] || { echo "missing $TRACE"; exit 1; }
if ! command -v rsvg-convert >/dev/null; then
  echo "SKIP: rsvg-convert is not installed (Debian package librsvg2-bin, see scripts/setup)"
  exit 77
fi
command -v convert >/dev/null || { echo "missing convert (imagemagick)"; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

PYTHONPATH="$(dirname "$0")/lib" /usr/bin/python3 - "$TRACE" "$WORK" <<'PYEOF'
import subprocess, sys
from png_picture import write_png

trace, work = sys.argv[1], sys.argv[2]
W, H = 300, 200
RED, GREEN, BLUE = (200, 30, 30), (30, 160, 60), (40, 60, 200)
COLOURS = {'red': RED, 'green': GREEN, 'blue': BLUE}

pic = [[None] * W for _ in range(H)]
for y in range(H):
    for x in range(W):
        d2 = (x + 0.5 - 80) ** 2 + (y + 0.5 - 100) ** 2
        if 28 ** 2 <= d2 <= 60 ** 2:
            pic[y][x] = RED
        if 170 <= x < 210 and 30 <= y < 70 or 210 <= x < 250 and 70 <= y < 110:
            pic[y][x] = GREEN
        if ((x + 0.5 - 220) / 60) ** 2 + ((y + 0.5 - 160) / 25) ** 2 <= 1:
            pic[y][x] = BLUE
SPECKS = [(80, 100, BLUE), (160, 20, BLUE), (285, 30, BLUE), (150, 185, BLUE), (292, 192, RED), (8, 8, GREEN)]
for x, y, c in SPECKS:
    pic[y][x] = c
speck_at = {(x, y) for x, y, _ in SPECKS}

write_png(f'{work}/picture.png', pic)
palette = ','.join('#%02X%02X%02X' % c for c in (RED, GREEN, BLUE))
out = subprocess.run([trace, f'{work}/picture.png', f'{work}/traced.svg', palette, '300', '0', '0', '1'],
                     capture_output=True, text=True)
if out.returncode != 0:
    sys.exit(f'FAIL: the tracer ended with {out.returncode}: {out.stderr}')
print(out.stdout, end='')
# The ring, two squares and the ellipse: four layers; the specks vanish.
if not out.stdout.startswith('layers 4\n'):
    sys.exit('FAIL: expected four traced layers')
subprocess.run(['rsvg-convert', '-o', f'{work}/drawn.png', f'{work}/traced.svg'], check=True)
rgba = subprocess.run(['convert', f'{work}/drawn.png', '-depth', '8', 'rgba:-'], capture_output=True,
                      check=True).stdout
if len(rgba) != W * H * 4:
    sys.exit(f'FAIL: the drawing is not {W} x {H}')

def drawn(x, y):
    i = (y * W + x) * 4
    r, g, b, a = rgba[i:i + 4]
    if a < 128:
        return None
    return min(COLOURS.values(), key=lambda c: (c[0] - r) ** 2 + (c[1] - g) ** 2 + (c[2] - b) ** 2)

faults = []
for name, colour in COLOURS.items():
    both = either = 0
    for y in range(H):
        for x in range(W):
            if (x, y) in speck_at:
                continue
            a, b = pic[y][x] == colour, drawn(x, y) == colour
            both += a and b
            either += a or b
    iou = both / either
    print(f'{name}: IoU {iou:.4f}')
    if iou < 0.97:
        faults.append(f'{name} covers its pixels with IoU {iou:.4f} < 0.97')
# The hole: every pixel well inside radius 28 stays undrawn, the speck too.
inside = [(x, y) for y in range(H) for x in range(W) if (x + 0.5 - 80) ** 2 + (y + 0.5 - 100) ** 2 <= 26 ** 2]
filled = sum(1 for x, y in inside if drawn(x, y) is not None)
if filled:
    faults.append(f'{filled} pixels drawn inside the ring\'s hole')
if faults:
    sys.exit('FAIL: ' + '; '.join(faults))
print('ok: the traced drawing matches the picture')
PYEOF
