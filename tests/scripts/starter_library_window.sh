#!/usr/bin/env bash
# The starter library in the real editor under a virtual X server, with a
# fresh per-user folder (so everything listed comes from the resource
# folder beside the program):
# - a new text box's font picker lists the two starter stitch fonts above
#   Inter and Inter Bold; "ABC abc 123" typed into the box and set in each of
#   them is exported with File ▸ Export ▸ DST…, and every needle point the
#   file sews lies within 0.3 mm of the letters' strokes (Simplex Running)
#   or inside the satin columns' outlines grown by 0.3 mm (Simplex Satin);
#   Ctrl+S saves the box with the starter font's path;
# - Tools ▸ "Import decorative stitch…" lists the four starter stitches in
#   its drop-down and Tools ▸ "Import motif…" lists the four starter motifs;
# - Display options ▸ Rendering ▸ Environment lists the three lighting
#   presets, and choosing "Warm Lamp" after "Overcast Sky" changes how the
#   lettering on the canvas is lit.
# A close request then exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
FONTS="$(cd "$(dirname "$1")" && pwd)/assets/fonts/simplex"

source "$(dirname "$0")/lib/virtual_display.sh"
find_records_tool
prepare_editor_run
use_dialog_answers
SAVED="$WORK/lettering.tlvds"

# The layout in window points (1280 x 720): the text box's press point (its
# bottom-left corner; the lettering stands above and right of it, clear of
# the display options); in the side panel's "Text box" section the font
# picker's rows (swatch column and label column); File ▸ Export ▸ DST…; the
# Tools menu and its two import rows; the decorative import window's
# drop-down, its list and Cancel; the motif import window's swatch column,
# rows and Cancel; the display options, their Rendering tab, the
# Environment mode and the preset drop-down with its rows.
BOX=(120 430)
LETTERING=(110 370 300 70)   # x y w h
SWATCH_X=1000
FONT_ROWS=(308 363 418 473)
LABEL_X=1100
EXPORT_MENU=(20 10 60 183 282 199)
TOOLS=(252 9)
DECO_ENTRY=(300 87)
DECO_COMBO=(560 358)
DECO_LIST=(410 372 310 70)   # x y w h
DECO_CANCEL=(450 397)
MOTIF_ENTRY=(273 125)
MOTIF_SWATCH_X=490
MOTIF_ROWS=(302 357 412 467)
MOTIF_CANCEL=(572 520)
DISPLAY_OPTIONS=(830 61)
RENDERING_TAB=(742 80)
ENVIRONMENT=(740 166)
PRESET_COMBO=(755 189)
PRESET_LIST=(676 203 156 52)  # x y w h
WARM_LAMP=(710 245)

# Dark (text or thread) pixels in a window rectangle.
dark_pixels() {
  convert "$WORK/shot.png" -crop "$3x$4+$((X + $1))+$((Y + $2))" +repage -colorspace gray -threshold 45% \
    -negate -format '%[fx:int(mean*w*h+.5)]' info:
}
# Lines of text in a window rectangle: bands of dark rows, blank rows between.
text_lines() {
  convert "$WORK/shot.png" -crop "$3x$4+$((X + $1))+$((Y + $2))" +repage -colorspace gray -threshold 55% \
    -compress none pbm:- | "$PY" -c '
import sys
t = sys.stdin.read().split()
w, h = int(t[1]), int(t[2])
bits = [int(v) for v in t[3:3 + w * h]]
rows = [any(bits[y * w:(y + 1) * w]) for y in range(h)]
print(sum(1 for y in range(h) if rows[y] and (y == 0 or not rows[y - 1])))'
}
lettering_dark() { shot; [ "$(dark_pixels "${LETTERING[@]}")" -gt 200 ]; }

start_editor
PANEL_LEFT=$((WIDTH - 384))
arm_tool $((HEIGHT - 40 - 47))
click_at "${BOX[@]}"
poll 40 lettering_dark || fail "no lettering where the new text box stands"

# Four rows of stitched swatches: the two starter fonts, Inter, Inter Bold.
rows_listed() {
  shot
  local y
  for y in "${FONT_ROWS[@]}"; do
    [ "$(dark_pixels $((SWATCH_X - 45)) $((y - 20)) 90 40)" -gt 100 ] || return 1
  done
}
poll 40 rows_listed || fail "the font picker does not list four fonts (two starter stitch fonts, Inter, Inter Bold)"

# The new box's Text field has the keyboard: "Text" becomes "ABC abc 123".
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.15
}
press End
for _ in 1 2 3 4 5 6; do press BackSpace; done
sleep 0.3
xdotool type --delay 150 "ABC abc 123"
sleep 1

# export_dst <file>: File ▸ Export ▸ DST… answered with <file>, until written.
export_dst() {
  printf '%s\n' "$1" >"$ANSWER"
  rm -f "$1"
  for _ in 1 2 3; do
    click_at "${EXPORT_MENU[0]}" "${EXPORT_MENU[1]}"
    click_at "${EXPORT_MENU[2]}" "${EXPORT_MENU[3]}"
    click_at "${EXPORT_MENU[4]}" "${EXPORT_MENU[5]}"
    for _ in $(tries 300); do
      [ -s "$1" ] && return 0
      sleep 0.1
    done
    xdotool key Escape
  done
  fail "File ▸ Export ▸ DST… wrote no $1"
}

# check_dst <file> <font file> <running|satin>: the file's sewn needle
# points against the strokes (or column outlines) of the saved text box's
# text, laid out as the editor lays out a stitch font in a box: each
# letter's objects scaled by size / em and placed at the pen, which moves on
# by the letter's advance (a space: 0.3 x the size); a word that would pass
# the box's right edge starts the next line, one size plus the line spacing
# lower. The file is centred on the design, so the two are matched by the
# middles of their extents.
check_dst() {
  "$RECORDS_TOOL" "$1" "$WORK/records.txt" >"$WORK/decode.log" 2>&1 || {
    cat "$WORK/decode.log"
    fail "the DST decoder refused $1"
  }
  "$PY" - "$WORK/records.txt" "$2" "$3" "$SAVED" <<'PYEOF' || fail "the $3 lettering sews off its letters ($1)"
import json, math, sys
recs = [line.split() for line in open(sys.argv[1])]
sewn = [(int(x) / 10.0, int(y) / 10.0) for k, x, y in recs if k == "S"]
font = json.load(open(sys.argv[2], encoding="utf-8"))
satin = sys.argv[3] == "satin"
box = json.load(open(sys.argv[4], encoding="utf-8"))["text_boxes"][0]
size, width = box["size_mm"], abs(box["rect_size"][0])
spacing, line_gap = box.get("letter_spacing_mm", 0.0), box.get("line_spacing_mm", 0.0)
scale = size / font["em_mm"]
glyphs = {}
for g in font["glyphs"]:
    if g.get("form", "Isolated") == "Isolated" and g.get("after") is None:
        glyphs.setdefault(g["character"], g)
text = box["text"]
def advance(ch):
    if ch == " ":
        return size * 0.3 + spacing
    g = glyphs[ch]
    return (g["right_bound"] - g["left_bound"]) * scale + spacing
lines, line, word, line_w, word_w = [], [], [], 0.0, 0.0
for ch in text:
    a = advance(ch)
    if ch == " ":
        line += word + [ch]
        line_w += word_w + a
        word, word_w = [], 0.0
    else:
        if line and line_w + word_w + a > width:
            lines.append(line)
            line, line_w = [], 0.0
        word.append(ch)
        word_w += a
lines.append(line + word)
shapes = []
for k, ln in enumerate(lines):
    pen, base = 0.0, -k * (size + line_gap)
    for ch in ln:
        if ch != " ":
            for o in glyphs[ch]["objects"]:
                paths = []
                for segs in [o["segments"]] + [e["segments"] for e in o.get("extra_subpaths", [])]:
                    pts = [s["p0"] for s in segs] + [segs[-1]["p3"]]
                    paths.append([(pen + x * scale, base + y * scale) for x, y in pts])
                if satin:
                    shapes.append(paths[0] + paths[1][::-1] + [paths[0][0]])
                else:
                    shapes.extend(paths)
        pen += advance(ch)
assert len(sewn) > (1000 if satin else 100), f"only {len(sewn)} sewn stitches"
def extent(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)
a, b = extent([p for s in shapes for p in s]), extent(sewn)
dx, dy = (a[0] + a[2] - b[0] - b[2]) / 2, (a[1] + a[3] - b[1] - b[3]) / 2
boxes = [extent(s) for s in shapes]
def seg_dist(p, a, b):
    vx, vy = b[0] - a[0], b[1] - a[1]
    l2 = vx * vx + vy * vy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / l2))
    return math.hypot(p[0] - a[0] - t * vx, p[1] - a[1] - t * vy)
def inside(p, ring):
    c = False
    for i in range(len(ring) - 1):
        (x1, y1), (x2, y2) = ring[i], ring[i + 1]
        if (y1 > p[1]) != (y2 > p[1]) and p[0] < (x2 - x1) * (p[1] - y1) / (y2 - y1) + x1:
            c = not c
    return c
worst, at = 0.0, None
for q in sewn:
    p = (q[0] + dx, q[1] + dy)
    best = 1e9
    for s, bx in zip(shapes, boxes):
        if p[0] < bx[0] - 1 or p[0] > bx[2] + 1 or p[1] < bx[1] - 1 or p[1] > bx[3] + 1:
            continue
        if satin and inside(p, s):
            best = 0.0
            break
        for i in range(len(s) - 1):
            best = min(best, seg_dist(p, s[i], s[i + 1]))
    if best > worst:
        worst, at = best, p
assert worst <= 0.3, f"a needle point {worst:.2f} mm off the letters at {at} (letters {a}, stitches {b})"
print(f"{sys.argv[3]}: {len(sewn)} sewn stitches, farthest {worst:.2f} mm from the letters")
PYEOF
}

# choose_font <row y> <label>: picks the font row until the lettering changes.
choose_font() {
  local before
  shot
  before="$(convert "$WORK/shot.png" -crop "${LETTERING[2]}x${LETTERING[3]}+$((X + LETTERING[0]))+$((Y + LETTERING[1]))" +repage rgb:- | md5sum)"
  changed() {
    shot
    [ "$(convert "$WORK/shot.png" -crop "${LETTERING[2]}x${LETTERING[3]}+$((X + LETTERING[0]))+$((Y + LETTERING[1]))" +repage rgb:- | md5sum)" != "$before" ]
  }
  for _ in 1 2 3; do
    click_at "$LABEL_X" "$1"
    xdotool mousemove --window "$WID" 500 560
    poll 40 changed && { sleep 1; return 0; }
  done
  fail "choosing $2 in the font picker did not change the lettering"
}

choose_font "${FONT_ROWS[0]}" "Simplex Running"
export_dst "$WORK/running.dst"
choose_font "${FONT_ROWS[1]}" "Simplex Satin"
export_dst "$WORK/satin.dst"

printf '%s\n' "$SAVED" >"$ANSWER"
save_until_written "$SAVED"
"$PY" - "$SAVED" "$FONTS/Simplex Satin.tolvfont" <<'PYEOF' || fail "the saved text box is not the typed text in Simplex Satin"
import json, os, sys
b = json.load(open(sys.argv[1], encoding="utf-8"))["text_boxes"]
assert len(b) == 1, f"{len(b)} text boxes"
assert b[0]["text"] == "ABC abc 123", b[0]["text"]
path = b[0]["font"]["Custom"]
assert os.path.realpath(path) == os.path.realpath(sys.argv[2]), path
PYEOF
check_dst "$WORK/running.dst" "$FONTS/Simplex Running.tolvfont" running
check_dst "$WORK/satin.dst" "$FONTS/Simplex Satin.tolvfont" satin

# The decorative import window's drop-down: the four starter stitches.
menu_entry_until "${TOOLS[@]}" "${DECO_ENTRY[@]}" button_face_at 428 397 ||
  fail "Tools ▸ Import decorative stitch… showed no import window"
listed=""
for _ in 1 2 3; do
  click_at "${DECO_COMBO[@]}"
  sleep 0.5
  shot
  if [ "$(text_lines "${DECO_LIST[@]}")" = 4 ]; then listed=1; break; fi
  press Escape
done
[ -n "$listed" ] || fail "the decorative import window does not list four stitches ($(text_lines "${DECO_LIST[@]}") lines)"
# Escape closes the list (a click on it would pick a stitch), Cancel the window.
press Escape
sleep 0.5
shot
[ "$(text_lines "${DECO_LIST[@]}")" = 4 ] && click_at "${DECO_COMBO[@]}"
deco_closed() { shot; ! button_face_at 428 397; }
for _ in 1 2 3; do
  click_at "${DECO_CANCEL[@]}"
  poll 10 deco_closed && break
done
deco_closed || fail "Cancel did not close the decorative import window"

# The motif import window: four starter motifs, each with its swatch.
motifs_listed() {
  shot
  local y
  for y in "${MOTIF_ROWS[@]}"; do
    [ "$(dark_pixels $((MOTIF_SWATCH_X - 45)) $((y - 18)) 90 36)" -gt 40 ] || return 1
  done
}
menu_entry_until "${TOOLS[@]}" "${MOTIF_ENTRY[@]}" motifs_listed ||
  fail "Tools ▸ Import motif… does not list four motifs"
click_at "${MOTIF_CANCEL[@]}"

# Lighting presets: Rendering ▸ Environment offers three; Warm Lamp lights
# the lettering otherwise than Overcast Sky (the first, chosen on entry).
click_at "${DISPLAY_OPTIONS[@]}"
click_at "${RENDERING_TAB[@]}"
click_at "${ENVIRONMENT[@]}"
xdotool mousemove --window "$WID" 500 560
sleep 2
shot
LIT="$(convert "$WORK/shot.png" -crop "${LETTERING[2]}x${LETTERING[3]}+$((X + LETTERING[0]))+$((Y + LETTERING[1]))" +repage rgb:- | md5sum)"
presets=""
for _ in 1 2 3; do
  click_at "${PRESET_COMBO[@]}"
  sleep 0.5
  shot
  if [ "$(text_lines "${PRESET_LIST[@]}")" = 3 ]; then presets=1; break; fi
  press Escape
done
[ -n "$presets" ] || fail "the Environment drop-down does not list three presets ($(text_lines "${PRESET_LIST[@]}") lines)"
click_at "${WARM_LAMP[@]}"
xdotool mousemove --window "$WID" 500 560
relit() {
  shot
  [ "$(convert "$WORK/shot.png" -crop "${LETTERING[2]}x${LETTERING[3]}+$((X + LETTERING[0]))+$((Y + LETTERING[1]))" +repage rgb:- | md5sum)" != "$LIT" ]
}
poll 40 relit || fail "choosing Warm Lamp left the lettering lit as before"

request_close "$WID"
expect_exit_zero
echo "ok: starter fonts listed, typed, exported on their strokes and saved; starter stitches, motifs and lighting presets listed; Warm Lamp relit the canvas"
