#!/usr/bin/env bash
# Adds a reference picture in the real editor under a virtual X server:
#   - the References tab of the side panel, then "Add reference" (a zenity
#     stand-in answers the open dialog with a green WebP picture);
#   - the picture shows on the canvas (half transparent green) and gets its
#     row in the References list; a click on the row selects it;
#   - Ctrl+S (the stand-in now answers the save dialog) writes a design that
#     holds the reference with its path;
#   - Delete removes it: the green leaves the canvas, and a second Ctrl+S
#     writes the design without it; a close request then ends the process
#     with status 0.
# Where to click is read from the screen: the panel's texts are found as
# bands of dark pixels in the panel's column.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
PICTURE="$WORK/pictures/green.webp"
TARGET="$WORK/traced.tlvds"
mkdir -p "$WORK/bin" "$WORK/pictures"
convert -size 300x150 xc:'#00c800' -define webp:lossless=true "$PICTURE"
# The stand-in answers each file dialog with the path in $WORK/answer.
printf '%s\n' "$PICTURE" >"$WORK/answer"
cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
case "\$*" in
  *--file-selection*) cat "$WORK/answer" ;;
esac
exit 0
ZEOF
chmod +x "$WORK/bin/zenity"
export PATH="$WORK/bin:$PATH"
"$BIN" >"$WORK/app.log" 2>&1 &
APID=$!

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

WID="$(editor_window_id)" || true
[ -n "$WID" ] || fail "no editor window appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"

# The side panel is 384 points wide at the right edge, below the 20-point
# menu bar; its texts start below the menu bar.
PANEL=$((WIDTH - 384))
source "$(dirname "$0")/lib/side_panel_text.sh"

# Light green pixels of the picture (half transparent over the fabric) in
# the canvas area left of the panel; the darker green of the y axis does
# not count.
green_pixels() {
  convert "$WORK/shot.png" -crop "$((PANEL - 80))x$((HEIGHT - 140))+$((X + 60))+$((Y + 30))" +repage \
    -fx '(g > 0.75 && g > r + 0.1 && g > b + 0.1) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}

# References is the fourth tab of the side panel.
open_side_panel_tab 4
xdotool mousemove --window "$WID" $((PANEL / 2)) $((HEIGHT / 2))
sleep 1
shot
[ "$(green_pixels)" -lt 50 ] || fail "green on the canvas before a picture was added"

# Below the tab strip: the "Add reference" button's label, then the list's
# empty text.
BANDS="$(text_bands 200)"
read -r BTOP BBOTTOM _ _ <<<"$(echo "$BANDS" | sed -n 2p)"
[ -n "${BTOP:-}" ] || fail "no button below the tabs: $BANDS"
click_at $((PANEL + 192)) $(((BTOP + BBOTTOM) / 2))
xdotool mousemove --window "$WID" $((PANEL / 2)) $((HEIGHT / 2))

GREEN=0
for _ in $(tries 40); do
  sleep 0.5
  shot
  GREEN="$(green_pixels)"
  [ "$GREEN" -gt 5000 ] && break
done
# 300 x 150 picture pixels at one canvas point per picture pixel; the
# view's zoom may shrink it, but it stays a large green area.
[ "$GREEN" -gt 5000 ] || fail "the picture did not show on the canvas ($GREEN green pixels)"

# The list now holds the picture's row: the band that starts with the
# row's eye, drawn in the leftmost 28 points of the row (a hover text
# left over from the button, if any, enters the panel from its left edge).
# A click on its label selects it: the row takes the selection colour
# (252, 222, 211).
xdotool mousemove --window "$WID" $((PANEL / 2 + 30)) $((HEIGHT / 2))
sleep 1
shot
BANDS="$(text_bands 200)"
ROW="$(echo "$BANDS" | awk -v lo=$((PANEL + 6)) -v hi=$((PANEL + 24)) 'NR > 2 && $3 >= lo && $3 <= hi { print; exit }')"
read -r RTOP RBOTTOM RLEFT RRIGHT <<<"$ROW"
[ -n "${RTOP:-}" ] || fail "no row in the References list: $BANDS"
ROW_Y=$(((RTOP + RBOTTOM) / 2))
click_at $((RRIGHT - 2)) "$ROW_Y"
xdotool mousemove --window "$WID" $((PANEL / 2)) $((HEIGHT / 2))
sleep 0.8
shot
SAMPLE=$(convert "$WORK/shot.png" -crop "5x5+$((X + PANEL + 250))+$((Y + ROW_Y - 2))" +repage -scale 1x1\! \
  -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:)
read -r SR SG SB <<<"$SAMPLE"
[ "$SR" -ge 245 ] && [ "$SG" -ge 212 ] && [ "$SG" -le 232 ] && [ "$SB" -ge 200 ] && [ "$SB" -le 222 ] ||
  fail "the row is not shown selected (colour $SAMPLE)"

# Save: the design holds the reference image.
printf '%s\n' "$TARGET" >"$WORK/answer"
for _ in 1 2 3; do
  press_keys ctrl s
  for _ in $(tries 25); do
    [ -s "$TARGET" ] && break 2
    sleep 0.2
  done
done
[ -s "$TARGET" ] || fail "Ctrl+S wrote no design"
"$PY" - "$TARGET" "$PICTURE" <<'PYEOF' || fail "the saved design lacks the reference"
import json, sys
refs = json.load(open(sys.argv[1]))["references"]
assert len(refs) == 1, refs
assert refs[0]["path"] == sys.argv[2], refs
PYEOF

# Delete with the select tool on the References tab removes the picture.
press_keys Delete
GREEN=1
for _ in $(tries 20); do
  sleep 0.5
  shot
  GREEN="$(green_pixels)"
  [ "$GREEN" -lt 50 ] && break
done
[ "$GREEN" -lt 50 ] || fail "the picture stayed on the canvas after Delete ($GREEN green pixels)"
before="$(stat -c %Y.%s "$TARGET")"
sleep 1.1
press_keys ctrl s
for _ in $(tries 50); do
  [ "$(stat -c %Y.%s "$TARGET")" != "$before" ] && break
  sleep 0.2
done
"$PY" - "$TARGET" <<'PYEOF' || fail "the second save still holds the reference"
import json, sys
assert json.load(open(sys.argv[1]))["references"] == []
PYEOF

request_close "$WID"
expect_exit_zero
echo "references window: ok"
