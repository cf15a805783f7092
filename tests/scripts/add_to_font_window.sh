#!/usr/bin/env bash
# "Add to font" in the real editor under a virtual X server, with a fresh
# per-user folder (no stitch fonts yet). A triangle drawn with the pen is
# the selection; Tools ▸ "Add to font…" opens the dialog, whose canvas shows
# the triangle between its guides. The left guide dragged into the triangle,
# "Colour font" ticked and its slot made orange with the swatch's hex field,
# "a" typed as the character, Tab to "Font name", "Probe": "Done" fails in
# red while the fonts folder is a plain file, then, with it gone, writes
# fonts/Probe.tolvfont, a colour font with that one slot. jq finds its
# glyph "a" with its left guide and baseline at the origin (the piece now
# reaching left of it), uuidparse calls its identity random.
# Tools ▸ "Import glyph…", Probe, "a", "Import" places the glyph's object;
# Ctrl+S (saving as the answered file) writes it into the design as
# "a glyph 1" with the glyph's path. A close request then exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/glyph_dialog.sh"
prepare_editor_run
# The user's own items only: the starter library would list before them.
use_program_without_starter_library
require_tools jq uuidparse
FONTS="$APPDATA/tolvane/fonts"
DESIGN="$WORK/probe.tlvds"
answer_dialogs_with "$DESIGN"
start_editor

# The triangle, selected once drawn; its stitches show on its edges.
draw_triangle
stitched() { [ "$(darkest $((AX + 75)) "$AY")" -lt 120 ]; }
wait_for_shot "the drawn triangle is not stitched" stitched

# Tools ▸ "Add to font…" (the first entry) and "Import glyph…" (the
# second): the menu's rows are 16 points apart, the first 33 down.
TOOLS=(252 9)
ADD_ENTRY=(290 33)
IMPORT_ENTRY=(290 49)
menu_entry_until "${TOOLS[@]}" "${ADD_ENTRY[@]}" dialog_found || fail "Tools ▸ Add to font… showed no dialog"

# The canvas, under the heading and hint, shows the triangle fitted into it:
# its dark stitches on the fabric colour, away from the guides.
canvas_darkest() {
  local l t r
  read -r l t r _ <<<"$(dialog_box)"
  convert "$WORK/shot.png" -crop "$((r - l - 40))x200+$((X + l + 20))+$((Y + t + 80))" -colorspace gray \
    -format '%[fx:int(255*minima+.5)]' info:
}
shows_triangle() { [ "$(canvas_darkest)" -lt 100 ]; }
wait_for_shot "the glyph canvas does not show the selected triangle" shows_triangle

# The left guide (light blue) is dragged 40 points right, into the
# triangle: the glyph's origin moves with it, so parts of the saved piece lie
# left of x = 0. guide_x prints the window column of the guide's colour on
# the canvas's middle row.
guide_x() {
  local l t r
  read -r l t r _ <<<"$(dialog_box)"
  convert "$WORK/shot.png" -crop "$((r - l))x1+$((X + l))+$((Y + t + 180))" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' -v left="$l" 'NR > 1 && $3 >= 160 && $3 <= 186 && $4 >= 204 && $4 <= 228 && $5 >= 218 && x == "" {
      x = left + $1 } END { print x }'
}
shot
read -r _ T _ _ <<<"$(dialog_box)"
ROW=$((T + 180))
GX="$(guide_x)"
[ -n "$GX" ] || fail "no left guide on the glyph canvas"
dragged=""
for _ in 1 2 3; do
  xdotool mousemove --window "$WID" "$GX" "$ROW"
  sleep 0.3
  xdotool mousedown 1
  for step in 5 10 15 20 25 30 35 40; do
    sleep 0.1
    xdotool mousemove --window "$WID" $((GX + step)) "$ROW"
  done
  sleep 0.5
  xdotool mouseup 1
  sleep 0.5
  xdotool mousemove --window "$WID" 760 650
  for _ in $(tries 20); do
    shot
    NX="$(guide_x)"
    [ -n "$NX" ] && [ "$NX" -gt $((GX + 20)) ] && { dragged=1; break; }
    sleep 0.5
  done
  [ -n "$dragged" ] && break
done
[ -n "$dragged" ] || fail "dragging the left guide did not move it (from $GX)"

# "Colour font" (20 points right of the dialog's left edge, 489 below its
# top) adds the slot row under it and the centred dialog grows upwards; the
# row's swatch lies 17 points right of the left edge and 521 below the new
# top. Its popup (no room below) rises beside it from its bottom edge, the
# picker 100 points right of the swatch and 110 up, the hex field 60 right
# and 14 up: "#f80" typed there, a second click on the swatch closes the
# popup and the swatch shows (255, 136, 0).
pixel_at() {
  convert "$WORK/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 \
    -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:
}
shot
read -r L T0 _ _ <<<"$(dialog_box)"
ticked=""
for _ in 1 2 3; do
  click_at $((L + 20)) $((T0 + 489))
  for _ in $(tries 20); do
    shot
    read -r _ T _ _ <<<"$(dialog_box)"
    [ "$T" -lt "$T0" ] && { ticked=1; break; }
    sleep 0.5
  done
  [ -n "$ticked" ] && break
done
[ -n "$ticked" ] || fail "\"Colour font\" showed no colour slot row"
# The dialog sizes itself to its contents over a frame or two: the swatch is
# found once its top has stopped moving (and again before every try).
settle_top() {
  for _ in $(tries 10); do
    sleep 0.3
    shot
    read -r _ T2 _ _ <<<"$(dialog_box)"
    [ "$T2" = "$T" ] && break
    T=$T2
  done
  SX=$((L + 17)); SY=$((T + 521))
  PICKER=($((SX + 100)) $((SY - 110)))
  UNDER="$(pixel_at "${PICKER[@]}")"
}
popup_open() { [ "$(pixel_at "${PICKER[@]}")" != "$UNDER" ]; }
popup_closed() { [ "$(pixel_at "${PICKER[@]}")" = "$UNDER" ]; }
orange=""
for _ in 1 2 3; do
  settle_top
  click_until "$SX" "$SY" popup_open || continue
  click_at $((SX + 60)) $((SY - 14))
  xdotool key --delay 100 ctrl+a
  xdotool type --delay 150 "#f80"
  sleep 0.5
  click_until "$SX" "$SY" popup_closed || fail "a second click on the swatch left its popup open"
  [ "$(pixel_at "$SX" "$SY")" = "255,136,0" ] && { orange=1; break; }
done
[ -n "$orange" ] || fail "typing #f80 into the swatch's hex field did not make the slot orange ($(pixel_at "$SX" "$SY"))"

# The "Character" field lies 88 points right of the dialog's left edge and
# 368 below its top; "a" typed there, Tab to "Font name" (Ctrl+A selects
# its text), "Probe", then "Done", the first button of the lowest row. A
# step the GUI missed on a loaded machine is repeated. The fonts folder is
# a plain file at first: "Done" cannot write, says so in red (255, 0, 0;
# small text, blended with the panel at its edges) and the dialog stays,
# with nothing written; once the file is gone the next "Done" writes the
# font.
red_pixels() {
  local l t r b
  read -r l t r b <<<"$(dialog_box)" || { echo 0; return; }
  convert "$WORK/shot.png" -crop "$((r - l))x$((b - t))+$((X + l))+$((Y + t))" +repage -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $3 >= 230 && $4 <= 100 && $5 <= 100 { n++ } END { print n + 0 }'
}
mkdir -p "$APPDATA/tolvane"
printf 'not a folder' >"$FONTS"
refused=""
for _ in 1 2 3; do
  shot
  read -r L T _ _ <<<"$(dialog_box)" || fail "the dialog went away before \"Done\""
  click_at $((L + 88)) $((T + 368))
  xdotool key --delay 100 ctrl+a
  xdotool type --delay 150 a
  xdotool key --delay 150 Tab
  sleep 0.5
  xdotool key --delay 100 ctrl+a
  xdotool type --delay 150 Probe
  sleep 1
  wait_for_dialog 2 || fail "the dialog lost its buttons"
  press_button 1
  for _ in $(tries 20); do
    shot
    [ "$(red_pixels)" -gt 20 ] && { refused=1; break; }
    sleep 0.5
  done
  [ -n "$refused" ] && break
done
[ -n "$refused" ] || fail "\"Done\" into a fonts folder that is a file showed no message in red"
dialog_found || fail "the dialog closed after a failed write"
[ "$(cat "$FONTS")" = "not a folder" ] || fail "the failed write changed $FONTS"
rm "$FONTS"
for _ in 1 2 3; do
  wait_for_dialog 2 || fail "the dialog lost its buttons"
  press_button 1
  for _ in $(tries 60); do
    [ -s "$FONTS/Probe.tolvfont" ] && break
    sleep 0.5
  done
  [ -s "$FONTS/Probe.tolvfont" ] && break
done
[ -s "$FONTS/Probe.tolvfont" ] || fail "\"Done\" wrote no $FONTS/Probe.tolvfont (fonts: $(ls "$FONTS" 2>&1))"
wait_until_no_dialog "\"Add to font\""

# The written file, read by jq: glyph "a" with its guides at the origin;
# the identity is a random (version 4) UUID.
jq -e '[.glyphs[] | select(.character == "a")] | length == 1' "$FONTS/Probe.tolvfont" >/dev/null ||
  fail "Probe.tolvfont holds no single glyph a: $(cat "$FONTS/Probe.tolvfont")"
jq -e '.glyphs[] | select(.character == "a") | .left_bound == 0 and .baseline_y == 0 and .right_bound > 0' \
  "$FONTS/Probe.tolvfont" >/dev/null || fail "glyph a's guides are not at the origin"
jq -e '.name == "Probe" and .version == 2' "$FONTS/Probe.tolvfont" >/dev/null || fail "the font is not Probe, version 2"
"$PY" - "$FONTS/Probe.tolvfont" <<'PYEOF' || fail "the dragged left guide did not become the glyph's origin"
import json, sys
glyph = json.load(open(sys.argv[1]))["glyphs"][0]
xs = [p[0] for o in glyph["objects"] for s in o["segments"] for p in (s["p0"], s["p3"])]
if not min(xs) < 0 < max(xs):
    print("FAIL: the piece's x run from", min(xs), "to", max(xs))
    sys.exit(1)
PYEOF
jq -e '.palette == [{"name": "Colour 1", "color": [255, 136, 0], "source": null}] and
       (.glyphs[0].color_slots == [0])' "$FONTS/Probe.tolvfont" >/dev/null ||
  fail "the colour font's palette is not the orange slot: $(jq -c '.palette' "$FONTS/Probe.tolvfont")"
UUID="$(jq -r '.id' "$FONTS/Probe.tolvfont")"
uuidparse -n -o TYPE "$UUID" | grep -qx random || fail "the font's identity $UUID is not a random UUID"

# Tools ▸ "Import glyph…": Probe and its glyph "a", then "Import".
menu_entry_until "${TOOLS[@]}" "${IMPORT_ENTRY[@]}" dialog_found || fail "Tools ▸ Import glyph… showed no dialog"
import_first_glyph

save_until_written "$DESIGN"
"$PY" - "$DESIGN" "$FONTS/Probe.tolvfont" <<'PYEOF' || fail "the saved design does not hold the glyph's object"
import json, sys
design, font = (json.load(open(p)) for p in sys.argv[1:3])
glyph = [g for g in font["glyphs"] if g["character"] == "a"][0]
placed = [o for o in design["objects"] if o["name"] == "a glyph 1"]
if len(placed) != 1 or len(glyph["objects"]) != 1:
    print("FAIL: objects", [o["name"] for o in design["objects"]], "glyph objects", len(glyph["objects"]))
    sys.exit(1)
if placed[0]["segments"] != glyph["objects"][0]["segments"]:
    print("FAIL: the placed object's path differs from the glyph's")
    sys.exit(1)
PYEOF

request_close "$WID"
expect_exit_zero
echo "PASS"
