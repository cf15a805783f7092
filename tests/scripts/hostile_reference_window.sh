#!/usr/bin/env bash
# A 2 KB design naming a 154-byte BMP whose header claims 16384 x 16384
# pixels, opened in the real editor under a virtual X server:
#   - the picture is refused before a pixel is decoded: the message box
#     (a zenity stand-in logs it) names the file and "picture too large";
#   - the editor's peak memory stays under 400 MB (with the sanitizers,
#     whose shadow memory alone passes that, within 100 MB of the peak of
#     the same editor opening the design without the picture);
#   - the window stays responsive: a click on the References tab shows the
#     list with the picture's row (marked "not shown");
#   - a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
PICTURE="$WORK/huge.bmp"
DESIGN="$WORK/traced.tlvds"
mkdir -p "$WORK/bin"
"$PY" - "$PICTURE" "$DESIGN" <<'PYEOF'
import json, struct, sys
# File header, info header (16384 x 16384, 24 bits, uncompressed), then 100
# pixel bytes: 154 bytes in all.
head = b"BM" + struct.pack("<IHHI", 154, 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 24, 0, 0, 2835, 2835, 0, 0)
data = head + info + bytes([0x40]) * 100
assert len(data) == 154
open(sys.argv[1], "wb").write(data)
doc = {"version": 35, "selected_idx": None, "objects": [],
       "references": [{"path": sys.argv[1], "opacity": 0.5, "position_mm": [0, 0], "scale": [1, 1],
                       "rotation": 0, "visible": True, "above_stitches": False}],
       "hoops": [], "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
       "settings": {"ties": {"tie_in": False, "tie_off": False, "pattern": "BackAndForth", "scale_mm": 0.4, "repeats": 2},
                    "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False}}
text = json.dumps(doc)
text += " " * (2048 - len(text))
open(sys.argv[2], "w").write(text)
PYEOF
# The stand-in logs every message box it is asked to show.
cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/zenity.log"
exit 0
ZEOF
chmod +x "$WORK/bin/zenity"
export PATH="$WORK/bin:$PATH"
fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  [ -f "$WORK/zenity.log" ] && cat "$WORK/zenity.log"
  exit 1
}

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$APID/status"; }
LIMIT_KB=$((400 * 1024))
# (ldd's whole output is read first: with pipefail, grep -q leaving early
# would make ldd's broken pipe count as no match.)
if grep -q libasan <<<"$(ldd "$BIN" 2>/dev/null)"; then
  # The baseline: the same design naming no picture.
  "$PY" - "$DESIGN" "$WORK/plain.tlvds" <<'PYEOF'
import json, sys
doc = json.load(open(sys.argv[1]))
doc["references"] = []
json.dump(doc, open(sys.argv[2], "w"))
PYEOF
  "$BIN" "$WORK/plain.tlvds" >"$WORK/plain.log" 2>&1 &
  APID=$!
  WID="$(editor_window_id)" || true
  [ -n "$WID" ] || fail "no editor window appeared for the plain design"
  # The same steps as with the picture: the References tab opened, then
  # the peak once it grows by less than 1 MB a second (a loaded machine is
  # still starting up after a few frames; the sanitizers' own bookkeeping
  # then creeps on by a few kilobytes a frame).
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  PANEL=$((WIDTH - 384))
  source "$(dirname "$0")/lib/side_panel_text.sh"
  open_side_panel_tab 4
  PLAIN_KB="$(peak_kb)"
  for k in $(seq 30); do
    xdotool mousemove --window "$WID" $((PANEL / 2 + k % 5)) $((HEIGHT / 2))
    sleep 1
    NOW_KB="$(peak_kb)"
    [ $((NOW_KB - PLAIN_KB)) -lt 1024 ] && { PLAIN_KB="$NOW_KB"; break; }
    PLAIN_KB="$NOW_KB"
  done
  LIMIT_KB=$((PLAIN_KB + 100 * 1024))
  request_close "$WID"
  expect_exit_zero
fi

"$BIN" "$DESIGN" >"$WORK/app.log" 2>&1 &
APID=$!
WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"

for _ in $(tries 120); do
  grep -q "picture too large" "$WORK/zenity.log" 2>/dev/null && break
  xdotool mousemove --window "$WID" $((WIDTH / 3 + RANDOM % 7)) $((HEIGHT / 2))
  sleep 0.5
done
grep -q "huge.bmp is not a picture the editor can show (picture too large)" "$WORK/zenity.log" 2>/dev/null ||
  fail "the refusal was not shown"
PEAK_KB="$(peak_kb)"
[ "$PEAK_KB" -lt "$LIMIT_KB" ] || fail "peak memory $((PEAK_KB / 1024)) MB, limit $((LIMIT_KB / 1024)) MB"

# The side panel is 384 points wide at the right edge, below the 20-point
# menu bar; its texts start below the menu bar.
PANEL=$((WIDTH - 384))
source "$(dirname "$0")/lib/side_panel_text.sh"

# References is the fourth tab of the side panel.
open_side_panel_tab 4

# The list holds the picture's row: a band starting with the row's eye in
# the leftmost points of the row, its label (name and "not shown") reaching
# well to the right.
ROW=""
for k in $(tries 40); do
  xdotool mousemove --window "$WID" $((PANEL / 2 + 30 + k % 5)) $((HEIGHT / 2))
  sleep 0.5
  shot
  ROW="$(text_bands 200 | awk -v lo=$((PANEL + 6)) -v hi=$((PANEL + 24)) 'NR > 2 && $3 >= lo && $3 <= hi { print; exit }')"
  [ -n "$ROW" ] && break
done
[ -n "$ROW" ] || fail "no row in the References list"
read -r _ _ RLEFT RRIGHT <<<"$ROW"
[ $((RRIGHT - RLEFT)) -gt 120 ] || fail "the row's label is too short to show the refusal ($ROW)"
PEAK_KB="$(peak_kb)"
[ "$PEAK_KB" -lt "$LIMIT_KB" ] || fail "peak memory $((PEAK_KB / 1024)) MB, limit $((LIMIT_KB / 1024)) MB"

request_close "$WID"
expect_exit_zero
echo "hostile reference window: ok (peak $((PEAK_KB / 1024)) MB, limit $((LIMIT_KB / 1024)) MB)"
