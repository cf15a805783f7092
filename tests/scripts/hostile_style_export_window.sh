#!/usr/bin/env bash
# Exports a hostile design from the real editor under a virtual X server:
# lettering in a stitch font embedded in the design whose satin glyph asks
# for a pull compensation of 10^39 mm
# (tests/fixtures/hostile/design_font_glyph_pullcomp_1e39.tlvds), the
# design's version of the font kept when the editor asks:
#   - File ▸ Export ▸ DST… writes a machine file; the tests' own DST record
#     decoder reads it back: the letter is sewn (over a hundred stitches)
#     and every stitch lies within a few centimetres of the others, not
#     metres away (the compensation is held to the editor's 1 mm);
#   - the editor keeps running after the export, and a close request ends
#     it with status 0, with no sanitizer report in its output and no crash
#     report in the per-user folder.
# $1 = the tolvane binary (the DST decoder is built in the same tree),
# $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
find_records_tool
prepare_editor_run
use_dialog_answers
DESIGN="$WORK/design_font_glyph_pullcomp_1e39.tlvds"
cp "$SRC/tests/fixtures/hostile/design_font_glyph_pullcomp_1e39.tlvds" "$DESIGN"
chmod u+w "$DESIGN"

no_reports() {
  if grep -qE "AddressSanitizer|runtime error|LeakSanitizer|uncaught exception" "$WORK/app.log"; then
    fail "a sanitizer report or an uncaught exception was printed"
  fi
  if ls "$APPDATA/tolvane/crash/"crash-*.log >/dev/null 2>&1; then fail "a crash report was written"; fi
}

launch_editor "$DESIGN"
# "Fonts in this design": the starter library holds another version of the
# embedded font. "Keep the file's version" (the second button) keeps the
# hostile glyph.
wait_for_dialog 2 || fail "opening the design showed no \"Fonts in this design\" dialog"
press_button 2
wait_until_no_dialog "\"Fonts in this design\""
settle_window

# The lettering is laid out and stitched in the first frames after loading:
# an export before that has no letter in it, so it is made again.
SEWN=0
for attempt in 1 2 3; do
  rm -f "$WORK/out.dst"
  export_dst "$WORK/out.dst"
  kill -0 "$APID" 2>/dev/null || fail "the editor ended during the export"
  "$RECORDS_TOOL" "$WORK/out.dst" "$WORK/records.txt" >"$WORK/decode.log" 2>&1 || {
    cat "$WORK/decode.log"
    fail "the DST decoder refused the exported file"
  }
  SEWN="$(grep -c '^S ' "$WORK/records.txt" || true)"
  [ "$SEWN" -gt 100 ] && break
  sleep 2
done
[ "$SEWN" -gt 100 ] || fail "the exported file sews $SEWN stitches: no letter"

"$PY" - "$WORK/records.txt" <<'PYEOF' || fail "the exported stitches lie far apart"
import sys
pts = []
for line in open(sys.argv[1]):
    k, x, y = line.split()
    if k == "S":
        pts.append((int(x) / 10.0, int(y) / 10.0))
xs = [p[0] for p in pts]
ys = [p[1] for p in pts]
w, h = max(xs) - min(xs), max(ys) - min(ys)
print(f"{len(pts)} stitches over {w:.1f} x {h:.1f} mm")
# A 12 mm letter, its columns widened by at most 1 mm a side.
assert w < 40 and h < 40, "stitches spread over more than the letter"
PYEOF

# Still drawing frames after the export.
settle_window
kill -0 "$APID" 2>/dev/null || fail "the editor ended after the export"
no_reports
request_close "$WID"
expect_exit_zero
no_reports
echo "PASS"
