#!/usr/bin/env bash
# A closed stroke whose path starts with a zero-length segment (the `h0` a
# drawing program leaves at the seam), as the real editor sews it under a
# virtual X server: File ▸ Import SVG… brings tests/fixtures/svg-faults/
# zz_seam_h0.svg in as a zigzag, File ▸ Export ▸ DST… writes it, and the
# tests' own DST record decoder reads it back:
#   - the zigzag is there (over a hundred sewn stitches over the drawing's
#     26 by 20 user units, about 7 by 5 mm);
#   - no sewn stitch (jumps and trims aside) is longer than the zigzag's
#     width plus 1 mm: a needle drop thrown off the band at the seam shows
#     as a stitch far longer;
#   - once saved, a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
find_records_tool
prepare_editor_run
use_dialog_answers
SVG="$SRC/tests/fixtures/svg-faults/zz_seam_h0.svg"
[ -f "$SVG" ] || { echo "missing $SVG"; exit 1; }
printf '%s\n' "$SVG" >"$ANSWER"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  [ -f "$WORK/dialogs.log" ] && cat "$WORK/dialogs.log"
  exit 1
}

start_editor
CX=$((WIDTH / 2))
CY=$((HEIGHT / 2))
shot
cp "$WORK/shot.png" "$WORK/empty.png"

import_svg_from_menu
sleep 1
# The "Import SVG" dialog is centred on the window, 340 points wide inside 8
# points of padding; "Import" is the first button of its last row, found up
# from the dialog's bottom edge down the padding strip at its left.
shot
LEFT=$((CX - 170 - 8))
BOTTOM="$("$PY" - "$WORK/shot.png" "$((X + LEFT + 3))" "$((Y + CY))" <<'PYEOF'
import subprocess, sys
shot, x, y0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = subprocess.run(['convert', shot, '-crop', f'1x300+{x}+{y0}', '-colorspace', 'gray', '-depth', '8', 'txt:-'],
                     capture_output=True, text=True, check=True).stdout
rows = []
for line in out.splitlines():
    if line.startswith('#'):
        continue
    head, _, rest = line.partition(':')
    rows.append(int(float(rest.split('(')[1].split(')')[0].split(',')[0])))
bg = rows[0]
for i, v in enumerate(rows):
    if abs(v - bg) > 12:
        print(i)
        break
else:
    print(-1)
PYEOF
)"
[ "$BOTTOM" -gt 20 ] || fail "the Import SVG dialog did not show (bottom edge at $BOTTOM)"
IMPORT_X=$((LEFT + 8 + 20))
IMPORT_Y=$((CY + BOTTOM - 8 - 9))
click_at "$IMPORT_X" "$IMPORT_Y"
# The stroke shows on the canvas once stitched; a missed click on "Import"
# is repeated (once the dialog is gone it lands on the empty canvas).
shown=""
for i in $(tries 40); do
  sleep 0.5
  shot
  # The dialog itself changes the box too: the drawing counts as shown
  # once no dialog is left.
  if [ "$(design_box_changed "$WORK/empty.png")" -gt 100 ] && ! dialog_buttons >/dev/null; then
    shown=1
    break
  fi
  [ $((i % 8)) = 0 ] && click_at "$IMPORT_X" "$IMPORT_Y"
done
[ -n "$shown" ] || fail "the imported stroke did not show on the canvas"

export_dst "$WORK/seam.dst"
"$RECORDS_TOOL" "$WORK/seam.dst" "$WORK/records.txt" >"$WORK/decode.log" 2>&1 || {
  cat "$WORK/decode.log"
  fail "the DST decoder refused the exported file"
}
# The zigzag's width: the drawing's stroke of 2 user units at 96 per inch.
"$PY" - "$WORK/records.txt" <<'PYEOF' || fail "the exported zigzag leaves its band"
import math, sys
width = 2 / 3.7795
recs = []
for line in open(sys.argv[1]):
    k, x, y = line.split()
    recs.append((k, int(x) / 10.0, int(y) / 10.0))
sewn = [(recs[i - 1], recs[i]) for i in range(1, len(recs)) if recs[i][0] == "S" and recs[i - 1][0] == "S"]
assert len(sewn) > 100, f"only {len(sewn)} sewn stitches"
xs = [b[1] for _, b in sewn]
ys = [b[2] for _, b in sewn]
print(f"{len(sewn)} sewn stitches over {max(xs) - min(xs):.1f} x {max(ys) - min(ys):.1f} mm")
assert max(xs) - min(xs) < 9 and max(ys) - min(ys) < 7, "the stitches reach beyond the drawing"
longest = max(math.hypot(b[1] - a[1], b[2] - a[2]) for a, b in sewn)
print(f"longest sewn stitch {longest:.2f} mm, band {width:.2f} mm")
assert longest <= width + 1.0, f"a sewn stitch of {longest:.2f} mm"
PYEOF

# Saved (Ctrl+S, the dialog answered with a new design path), so that the
# close request meets no unsaved work.
SAVED="$WORK/seam.tlvds"
printf '%s\n' "$SAVED" >"$ANSWER"
xdotool mousemove --window "$WID" $((CX + 200)) $((CY + 250))
save_until_written "$SAVED"

request_close "$WID"
expect_exit_zero
echo "PASS"
