#!/usr/bin/env bash
# The terms of use and the help windows in the real editor under a virtual X
# server, started with an empty per-user folder. First run: the terms dialog
# covers the window and "Decline and quit" ends the editor with status 0,
# writing no record. Second run: the dialog takes the clicks meant for the
# toolbar; ticking the box and "Accept and continue" write terms.json (four
# lines, read back by jq) and the dialog goes; F1 opens "Keyboard Shortcuts"
# and F1 closes it; Help ▸ "About Tolvane…" opens the About window, whose
# "Open-Source Licenses…" opens the licences file of the resource folder by
# its file address with the space in its path kept; a close request ends the editor with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
command -v jq >/dev/null || { echo "missing jq"; exit 1; }
# This test is the one that starts without accepted terms.
rm -f "$APPDATA/tolvane/terms.json"
TERMS="$APPDATA/tolvane/terms.json"

# An address opener that records what it was handed.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<XEOF
#!/bin/sh
printf '%s\n' "\$1" >>"$WORK/opened"
XEOF
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"
use_refusing_dialogs

# The resource folder's path holds a space: the editor runs from an install
# layout there (the program in usr/bin, its resources in usr/lib/tolvane, a
# folder with a palettes folder), as the build folder holds resources of its
# own beside the program.
RESOURCES="$WORK/with space/usr/lib/tolvane"
mkdir -p "$RESOURCES/palettes" "$WORK/with space/usr/bin"
ln "$BIN" "$WORK/with space/usr/bin/tolvane" 2>/dev/null || cp "$BIN" "$WORK/with space/usr/bin/tolvane"
BIN="$WORK/with space/usr/bin/tolvane"

# panel_box: the extent of the dialog panel centred on the window (theme
# window colour around the window's centre), as "left top right bottom" in
# window points.
panel_box() {
  "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 300
}

# panel_pixels <x0> <y0> <x1> <y1>: how many pixels of the window region
# have the theme's window colour.
panel_pixels() {
  convert "$WORK/shot.png" -crop "$(($3 - $1))x$(($4 - $2))+$((X + $1))+$((Y + $2))" +repage \
    -fill black +opaque 'rgb(251,246,238)' -fill white -opaque 'rgb(251,246,238)' \
    -format '%[fx:int(mean*w*h+.5)]' info:
}

# wait_for_terms: waits up to a minute for the terms dialog; sets PANEL.
wait_for_terms() {
  for _ in $(tries 120); do
    shot
    if PANEL="$(panel_box)"; then return 0; fi
    sleep 0.5
  done
  fail "no terms dialog appeared"
}

# press_at <x> <y>: a press and release at a window point.
press_at() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}

# The Help menu ("Help" at the right end of the menus) and its last entry.
HELP_X=295; HELP_Y=9
ABOUT_X=330; ABOUT_Y=126

# --- first run: decline
launch_editor
wait_for_terms
read -r PL PT PR PB <<<"$PANEL"
cp "$WORK/shot.png" "$WORK/terms.png"
echo "terms dialog at $PANEL"
# Everything behind the dialog is dimmed by its backdrop: the bare canvas
# right of the dialog is darker than the canvas colour.
[ "$(lum $((PR + 60)) 620)" -lt 200 ] || fail "the canvas behind the terms dialog is not dimmed"
# The controls, from the panel's lower left corner.
BOX_X=$((PL + 15)); BOX_Y=$((PB - 47))
ACCEPT_X=$((PL + 72)); DECLINE_X=$((PL + 197)); BUTTON_Y=$((PB - 17))
press_at "$DECLINE_X" "$BUTTON_Y"
expect_exit_status 0 60
[ ! -e "$TERMS" ] || fail "Decline and quit wrote $TERMS"
echo "ok: Decline and quit ended the editor with status 0 and wrote no record"

# --- second run: the dialog blocks the toolbar, then accept
launch_editor
wait_for_terms
[ "$PANEL" = "$PL $PT $PR $PB" ] || fail "the dialog moved between runs: $PANEL"
# "Create Bezier" on the toolbar does not arm while the dialog is up.
press_at 26 492
sleep 1
shot
[ "$(lum 10 476)" -ge 100 ] || fail "a click reached the toolbar through the terms dialog"
# Accept before the box is ticked does nothing.
press_at "$ACCEPT_X" "$BUTTON_Y"
sleep 1
[ ! -e "$TERMS" ] || fail "Accept wrote the record before the box was ticked"
shot
panel_box >/dev/null || fail "the terms dialog went before the box was ticked"
press_at "$BOX_X" "$BOX_Y"
press_at "$ACCEPT_X" "$BUTTON_Y"
for _ in $(tries 100); do
  [ -s "$TERMS" ] && break
  sleep 0.1
done
[ -s "$TERMS" ] || fail "Accept and continue wrote no record"
"$PY" - "$TERMS" <<'PYEOF' || fail "terms.json is not the four-line record: $(cat "$TERMS")"
import re, sys
text = open(sys.argv[1], "rb").read().decode()
assert re.fullmatch(r'\{\n  "version": 1,\n  "accepted_at": \d+\n\}', text), repr(text)
PYEOF
jq -e '.version == 1' "$TERMS" >/dev/null || fail "jq does not read version 1 from terms.json"
# The dialog goes and the canvas is bright again.
for _ in $(tries 60); do
  shot
  [ "$(lum $((PR + 60)) 620)" -ge 200 ] && break
  sleep 0.5
done
[ "$(lum $((PR + 60)) 620)" -ge 200 ] || fail "the terms dialog stayed after Accept and continue"
echo "ok: the dialog blocked the toolbar; Accept and continue wrote the record"

# --- the help windows
# The floating windows open at the toolkit's first place, over the canvas
# at the upper left; the region there holds no window colour before.
REGION="70 90 370 190"
window_shown() { [ "$(panel_pixels $REGION)" -gt 8000 ]; }
# poll_window <shown|gone> <tries>: polls the screen every half second.
poll_window() {
  local _
  for _ in $(tries "$2"); do
    shot
    if [ "$1" = shown ] && window_shown; then return 0; fi
    if [ "$1" = gone ] && ! window_shown; then return 0; fi
    sleep 0.5
  done
  return 1
}
# wait_for_window <shown|gone> <message>: up to half a minute.
wait_for_window() { poll_window "$1" 60 || fail "$2"; }
wait_for_window gone "a window covers the canvas before F1"
# press_f1: F1 held across frames as a hand does, sent to the editor's
# window (tried again while it may have come before the focus).
press_f1() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.3
  xdotool keydown F1
  sleep 0.4
  xdotool keyup F1
}
# toggle_f1 <shown|gone>: F1 until the window is in that state (a key sent
# before the window had the focus is lost, and pressed again).
toggle_f1() {
  local _
  for _ in 1 2 3; do
    press_f1
    poll_window "$1" 40 && return 0
  done
  return 1
}
toggle_f1 shown || fail "F1 opened no Keyboard Shortcuts window"
cp "$WORK/shot.png" "$WORK/shortcuts.png"
echo "ok: F1 opened the shortcuts window"
toggle_f1 gone || fail "F1 did not close the Keyboard Shortcuts window"
echo "ok: F1 closed it"

# Help ▸ About Tolvane…
press_at "$HELP_X" "$HELP_Y"
press_at "$ABOUT_X" "$ABOUT_Y"
wait_for_window shown "Help ▸ About Tolvane… opened no window"
cp "$WORK/shot.png" "$WORK/about.png"
# Its last link is "Open-Source Licenses…": the lowest run of link-coloured
# pixels in the window.
LINK="$("$PY" - "$WORK/shot.png" "$X" "$Y" <<'PYEOF'
import subprocess, sys
shot, X, Y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
x0, y0, w, h = 60, 60, 400, 500
out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{X + x0}+{Y + y0}", "+repage", "-depth", "8", "txt:-"],
                     capture_output=True, text=True, check=True).stdout
pts = []
for line in out.splitlines()[1:]:
    pos, rest = line.split(":", 1)
    cx, cy = map(int, pos.split(","))
    r, g, b = (int(float(v)) for v in rest.strip().split(")")[0].strip("(").split(",")[:3])
    if abs(r - 0) <= 30 and abs(g - 155) <= 30 and abs(b - 255) <= 30: pts.append((cx, cy))
if not pts: sys.exit(1)
low = max(y for _, y in pts)
row = [(x, y) for x, y in pts if y >= low - 12]
xs = [x for x, _ in row]; ys = [y for _, y in row]
print(x0 + (min(xs) + max(xs)) // 2, y0 + (min(ys) + max(ys)) // 2)
PYEOF
)" || fail "no link in the About window"
read -r LX LY <<<"$LINK"
press_at "$LX" "$LY"
for _ in $(tries 50); do
  [ -s "$WORK/opened" ] && break
  sleep 0.1
done
WANT="file://$RESOURCES/THIRD-PARTY-LICENSES.html"
[ "$(cat "$WORK/opened" 2>/dev/null)" = "$WANT" ] || fail "Open-Source Licenses… opened '$(cat "$WORK/opened" 2>/dev/null)', not '$WANT'"
echo "ok: About opened from the Help menu; the licences open as $WANT"

request_close "$WID"
expect_exit_zero
echo "ok: the terms, the shortcuts window and the About window work in the real editor"
