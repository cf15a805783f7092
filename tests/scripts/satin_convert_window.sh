#!/usr/bin/env bash
# "Convert fill to satin column" in the real editor under a virtual X
# server: File ▸ Import SVG… brings in one path of three 30 x 4 mm bars
# through the scripted open dialog (narrowing shapes to satin columns is off
# in the dialog), a click selects it, the side panel's Modify section is
# opened and its "Convert fill to satin column" pressed; in the conversion
# window, with no cut, "Trace 3 sections", then "Convert to 3 columns";
# Ctrl+S saves three SatinColumns, one per bar, whose two rails run along
# that bar's long edges from end to end (within 0.5 mm): no bar is lost. A
# close request then ends the process with status 0. $1 = the tolvane
# binary.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
SVG="$WORK/bar.svg"
SAVED="$WORK/bar.tlvds"
ANSWER="$WORK/answer"
printf '%s\n' "$SVG" >"$ANSWER"
use_dialog_answers

# Bars of 113.386 x 15.118 px at 96 px an inch (30 by 4 mm), 6 mm apart, in
# one path centred on the view: they span x -15..15 and y -12..-8, -2..2 and
# 8..12 mm.
cat >"$SVG" <<'SVGEOF'
<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>
<path d='M0 0h113.386v15.118H0z M0 37.795h113.386v15.118H0z M0 75.591h113.386v15.118H0z' style='fill:#3050c0'/>
</svg>
SVGEOF

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" /tmp/satin_convert_window_fail.png 2>/dev/null || true
  cat "$WORK/app.log"
  exit 1
}

launch_editor
wait_for_canvas
PANEL=$((WIDTH - 384))
CX=$((WIDTH / 2))
CY=$((HEIGHT / 2))
away() { xdotool mousemove --window "$WID" 5 $((HEIGHT - 60)); }
wshot() {
  import -window "$WID" "$WORK/shot.png"
  convert "$WORK/shot.png" "$WORK/shot.ppm"
}

# Questions about the last window screenshot: see lib/satin_find.py.
find_in() { "$PY" "$(dirname "$0")/lib/satin_find.py" "$WORK/shot.ppm" "$@"; }
step_buttons() { find_in step_buttons "$(cd "$(dirname "$0")" && pwd)/lib"; }

# File ▸ Import SVG…: "File" at the left of the 20-point menu bar; the
# menu's rows are 16 points apart, the first ("New") centred 33 points down,
# and "Import SVG…" is the fifth. The "Import SVG" dialog then shows its
# Import and Cancel buttons; a click the GUI missed is repeated.
shown=""
for _ in 1 2 3; do
  click_at 20 10
  click_at 60 $((33 + 4 * 16))
  for _ in $(tries 30); do
    shot
    if BUTTONS="$(dialog_buttons)" && [ "$(printf '%s\n' "$BUTTONS" | wc -l)" = 2 ]; then shown=1; break 2; fi
    sleep 0.5
  done
done
[ -n "$shown" ] || fail "File ▸ Import SVG… showed no Import SVG dialog"
# Import, as the dialog opens: narrowing to satin columns off.
press_button 1
away
ok=""
for i in $(tries 60); do
  sleep 1
  wshot
  if [ "$(find_in bar "$CX" "$CY")" -gt 1000 ]; then ok=1; break; fi
  if [ $((i % 10)) = 0 ] && shot && B="$(dialog_buttons)" && [ "$(printf '%s\n' "$B" | wc -l)" = 2 ]; then
    BUTTONS="$B"
    press_button 1
    away
  fi
done
[ -n "$ok" ] || fail "the imported bar is not on the canvas"

# A click on the bar selects it; the side panel's fifth section cell (the
# cells are 33 points apart from y 169, 22 points into the panel, with one
# row in the list above) opens Modify, whose full-width buttons are Branch,
# "Convert fill to satin column", "Bake to manual stitches" and "Bake to
# Bézier paths".
BANDS=""
for _ in 1 2 3 4 5; do
  click_at $((CX + 30)) "$CY"
  click_at $((PANEL + 22)) $((169 + 4 * 33))
  away
  for _ in $(tries 10); do
    sleep 0.5
    wshot
    BANDS="$(find_in full_buttons "$PANEL")"
    [ "$(printf '%s\n' "$BANDS" | grep -c .)" -ge 4 ] && break 2
  done
done
[ "$(printf '%s\n' "$BANDS" | grep -c .)" -ge 4 ] || fail "no Modify section for the selected bar (full-width buttons: $BANDS)"
read -r T B <<<"$(printf '%s\n' "$BANDS" | sed -n 2p)"

# "Convert fill to satin column" opens the conversion window over the editor.
open=""
for _ in 1 2 3; do
  click_at $((PANEL + 200)) $(((T + B) / 2))
  away
  for _ in $(tries 20); do
    sleep 0.5
    wshot
    if [ "$(find_in dimmed)" = 1 ] && [ -n "$(step_buttons)" ]; then open=1; break 2; fi
  done
done
[ -n "$open" ] || fail "\"Convert fill to satin column\" opened no window"

# press_step <n> <after>: presses the n-th button of the window's step row
# until the row changed ("changed"; the row of Back and Convert may leave
# Cancel on a row of its own below) or the window closed (0): first "Trace
# 3 sections" of "Trace 3 sections" and Cancel, then "Convert to 3 columns",
# second after Back.
press_step() {
  local n="$1" want="$2" row now bx by _ __
  for _ in 1 2 3; do
    wshot
    row="$(step_buttons)"
    read -r bx by <<<"$(printf '%s\n' "$row" | sed -n "${n}p")"
    [ -n "$bx" ] || fail "the conversion window shows no step button $n (row: $row)"
    click_at "$bx" "$by"
    away
    for __ in $(tries 20); do
      sleep 0.5
      wshot
      if [ "$want" = 0 ]; then
        [ "$(find_in dimmed)" = 0 ] && return 0
      else
        now="$(step_buttons)"
        [ -n "$now" ] && [ "$now" != "$row" ] && return 0
      fi
    done
  done
  fail "step button $n changed nothing (row: $(step_buttons | tr '\n' ' '))"
}
[ "$(step_buttons | grep -c .)" = 2 ] || fail "the window's step row is not \"Trace 3 sections\" and Cancel"
press_step 1 changed
# The trace runs off the frame: Convert is pressed once it is offered.
sleep 1
press_step 2 0

# Ctrl+S: the save dialog answers with a new design path.
printf '%s\n' "$SAVED" >"$ANSWER"
save_until_written "$SAVED"
"$PY" - "$SAVED" <<'PYEOF' || fail "the saved design is not one satin column along each bar"
import json, sys
doc = json.load(open(sys.argv[1]))
objs = doc["objects"]
assert len(objs) == 3, "%d objects" % len(objs)
centres = []
for o in objs:
    assert "SatinColumn" in o["stitch_style"], o["stitch_style"]
    # Rail A in the object's own segments, rail B the one extra subpath.
    assert len(o["extra_subpaths"]) == 1, "%d extra subpaths" % len(o["extra_subpaths"])
    ys = []
    for rail in (o["segments"], o["extra_subpaths"][0]["segments"]):
        pts = [s[p] for s in rail for p in ("p0", "p3")]
        assert pts, "an empty rail"
        xs = [p[0] for p in pts]
        assert abs(min(xs) + 15) <= 0.5 and abs(max(xs) - 15) <= 0.5, "a rail spans x %.2f..%.2f" % (min(xs), max(xs))
        ys += [p[1] for p in pts]
    mid = (min(ys) + max(ys)) / 2
    centres.append(round(mid / 10) * 10)
    for y in ys:
        assert 1.5 <= abs(y - mid) <= 2.5, "a rail point at y %.2f, off the long edges of the bar at %.2f" % (y, mid)
assert sorted(centres) == [-10, 0, 10], "columns on bars at %s" % sorted(centres)
PYEOF

request_close "$WID"
expect_exit_zero
echo "ok: three bars in one path, converted through \"Convert fill to satin column\", saved as one satin column along each bar"
