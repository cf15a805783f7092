#!/usr/bin/env bash
# File ▸ Import SVG… in the real editor under a virtual X server: the menu
# entry opens the (scripted) open dialog, the "Import SVG" dialog's Import
# button brings the drawing in, and its two objects show stitched on the
# canvas in their colours and places: a green filled square and a red
# stroke below it. A save (Ctrl+S) then holds the two objects, and a close
# request exits with 0. $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
ANSWER="$WORK/answer"
SVG="$WORK/artwork.svg"
SAVED="$WORK/imported.tlvds"
printf '%s\n' "$SVG" >"$ANSWER"

# 400 px wide at 96 px an inch: the square is 40 mm a side, the stroke
# 60 mm long and 8 mm wide; the box of both (60 by 79.375 mm) is centred on
# the view. In millimetres (y up) the square spans x -30..10, y -0.31..39.69
# and the stroke runs along y = -39.69 from x = -30 to 30.
cat >"$SVG" <<'SVGEOF'
<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>
<rect width='151.18' height='151.18' style='fill:#00ff00'/>
<path d='M0 300 H226.77' fill='none' stroke='red' stroke-width='30.236'/>
</svg>
SVGEOF

use_dialog_answers

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  [ -f "$WORK/dialogs.log" ] && cat "$WORK/dialogs.log"
  exit 1
}

start_editor

# The canvas at start: 1:1 zoom (3.7795 pixels a millimetre), the origin at
# the window's centre.
CX=$((WIDTH / 2))
CY=$((HEIGHT / 2))
# coloured <box x0 y0 x1 y1 in mm> <green|red>: pixels of the SVG's colour
# (that channel clearly above the other two; the thread shading keeps the
# hue) inside the box, leaving out the canvas's own axis lines (a green one
# along x = 0, a red one along y = 0).
coloured() {
  "$PY" - "$WORK/shot.txt" "$OX" "$OY" "$CX" "$CY" "$@" <<'PYEOF'
import sys
path, ox, oy, cx, cy = sys.argv[1], *map(int, sys.argv[2:6])
x0, y0, x1, y1 = map(float, sys.argv[6:10])
want = sys.argv[10]
px = 3.7795
n = 0
for line in open(path):
    if line.startswith('#'):
        continue
    head, _, rest = line.partition(':')
    x, y = map(int, head.split(','))
    x += ox; y += oy
    mx, my = (x + 0.5 - cx) / px, (cy - y - 0.5) / px
    if not (x0 <= mx <= x1 and y0 <= my <= y1) or abs(x - cx) <= 3 or abs(y - cy) <= 3:
        continue
    r, g, b = (int(float(v)) for v in rest.split('(')[1].split(')')[0].split(',')[:3])
    if want == 'green' and g > max(r, b) + 60:
        n += 1
    if want == 'red' and r > max(g, b) + 60:
        n += 1
print(n)
PYEOF
}
# Screenshot of the canvas around the drawing (45 mm left of the origin to
# 45 mm right, 45 mm above to 50 mm below) as text pixels for coloured();
# OX, OY: the crop's corner in window points.
OX=$((CX - 170))
OY=$((CY - 170))
canvas_shot() {
  shot
  convert "$WORK/shot.png" -crop "340x360+$((X + OX))+$((Y + OY))" +repage -depth 8 txt:- >"$WORK/shot.txt"
}
SQUARE=(-29 1 9 38.5)
STROKE=(-29 -43.5 29 -36)

canvas_shot
[ "$(coloured "${SQUARE[@]}" green)" -lt 20 ] || fail "green on the canvas before the import"
[ "$(coloured "${STROKE[@]}" red)" -lt 20 ] || fail "red on the canvas before the import"

import_svg_from_menu
sleep 1

find_svg_import_button
click_at "$IMPORT_X" "$IMPORT_Y"

# The drawing is stitched in the next frames. A missed click on "Import" is
# repeated while nothing shows (once the dialog is gone it lands on the
# canvas, which the select tool ignores).
ok=""
for i in $(tries 60); do
  sleep 1
  canvas_shot
  G="$(coloured "${SQUARE[@]}" green)"
  R="$(coloured "${STROKE[@]}" red)"
  if [ "$G" -gt 3000 ] && [ "$R" -gt 1500 ]; then ok=1; break; fi
  if [ $((i % 10)) = 0 ] && [ "$G" = 0 ] && [ "$R" = 0 ]; then
    click_at "$IMPORT_X" "$IMPORT_Y"
  fi
done
[ -n "$ok" ] || fail "the imported drawing is not on the canvas (green $G, red $R pixels)"
# Each colour only where its shape is: none of the square's green between
# the shapes or beside them, none of the stroke's red above it.
GAP=(-29 -33 29 -4)
[ "$(coloured "${GAP[@]}" green)" -lt 20 ] || fail "green between the square and the stroke"
[ "$(coloured "${GAP[@]}" red)" -lt 20 ] || fail "red between the square and the stroke"
[ "$(coloured 14 1 44 38.5 green)" -lt 20 ] || fail "green right of the square"

# Ctrl+S: the save dialog answers with a new design path.
printf '%s\n' "$SAVED" >"$ANSWER"
xdotool mousemove --window "$WID" $((CX + 200)) $((CY + 250))
save_until_written "$SAVED"
N="$("$PY" -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["objects"]))' "$SAVED")"
[ "$N" = 2 ] || fail "the imported drawing was saved as $N objects, not two"

request_close "$WID"
expect_exit_zero
echo "ok: File ▸ Import SVG… stitched the square ($G green pixels) and the stroke ($R red pixels)"
