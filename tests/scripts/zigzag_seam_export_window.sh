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
find_svg_import_button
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
