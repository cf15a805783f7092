#!/usr/bin/env bash
# Undo and redo with every tool in the real editor under a virtual X server.
# A triangle of four pen clicks (the last closes it, each click one step);
# then in turn with the Select tool (Escape), the Edit tool (N, the triangle
# picked) and the pen armed: a save, Ctrl+Z four times and Ctrl+S give a
# design without objects, Ctrl+Y four times and Ctrl+S give the save before
# the undos again, byte for byte. Then a
# path is renamed in the side panel's Name field (typed, corrected, Enter:
# one step), Edit > Undo and Edit > Redo take the name back and forth, a
# click on empty canvas deselects, three Ctrl+Z take back the name and two
# pen clicks, and three Ctrl+Y give the save made before them. Every Ctrl+Z
# and Ctrl+Y must change the window; each save is checked. A close request
# then ends the editor with status 0. $1 = the tolvane binary, $2 = the
# source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
TARGET="$WORK/design.tlvds"

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log"
  exit 1
}

start_editor_saving_to "$TARGET" "$BIN"
wait_for_canvas

# menu_step <x> <y> <what>: clicks "Edit" in the menu bar, waits for the
# menu, clicks the entry at (x, y) and waits for the window to change.
menu_step() {
  local before _
  settle_window
  before="$(window_sum)"
  click_at 58 10
  for _ in $(tries 150); do
    [ "$(window_sum)" != "$before" ] && break
    sleep 0.2
  done
  settle_window
  before="$(window_sum)"
  click_at "$1" "$2"
  xdotool mousemove --window "$WID" 1200 650
  for _ in $(tries 150); do
    [ "$(window_sum)" != "$before" ] && break
    sleep 0.2
  done
  [ "$(window_sum)" != "$before" ] || fail "$3 changed nothing in the window"
}

# save_as <copy>: Ctrl+S into the target and a copy of it. Called once the
# window has shown the last step (or has settled), so the save comes from a
# later frame than every key typed before it.
save_as() {
  local _ __
  rm -f "$TARGET"
  # Ctrl is held until the file is there (up to 15 s), and the keys are
  # tried again while they may have come before the focus.
  for _ in 1 2 3 4 5; do
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool keydown ctrl
    sleep 0.1
    xdotool key s
    for __ in $(tries 150); do
      [ -s "$TARGET" ] && break
      sleep 0.1
    done
    xdotool keyup ctrl
    if [ -s "$TARGET" ]; then
      cp "$TARGET" "$WORK/$1"
      return 0
    fi
  done
  fail "Ctrl+S wrote no file for $1"
}

# summary <file>: objects, path segments and names of a saved design.
summary() {
  "$PY" - "$1" <<'PYEOF'
import json, sys
objs = json.load(open(sys.argv[1]))["objects"]
segs = sum(len(o["segments"]) + sum(len(p["segments"]) for p in o.get("extra_subpaths") or []) for o in objs)
print(len(objs), segs, ",".join(o["name"] for o in objs))
PYEOF
}

# expect <copy> <summary> <what>
expect() {
  local got
  got="$(summary "$WORK/$1")"
  [ "$got" = "$2" ] || fail "$3: the save holds \"$got\", not \"$2\""
}

same_bytes() {
  cmp -s "$WORK/$1" "$WORK/$2" || {
    diff <(tr ',' '\n' <"$WORK/$1") <(tr ',' '\n' <"$WORK/$2") | head -20
    fail "$3"
  }
}

# pen_clicks <x y>...: a click of the armed pen at each point.
pen_clicks() {
  while [ $# -ge 2 ]; do
    click_at "$1" "$2"
    shift 2
  done
  xdotool mousemove --window "$WID" 1200 650
}

# A triangle, closed on its first corner: four steps.
TRIANGLE=(500 300 640 310 560 420 500 300)

arm_pen
pen_clicks "${TRIANGLE[@]}"
for mode in select edit pen; do
  case "$mode" in
    select) xdotool key Escape ;;
    edit)
      click_at 570 305  # on the first side: the triangle is selected
      xdotool key n
      ;;
    pen) arm_pen ;;
  esac
  xdotool mousemove --window "$WID" 1200 650
  settle_window
  save_as "$mode-before.tlvds"
  expect "$mode-before.tlvds" "1 3 Object 1" "$mode: the drawn triangle"
  for k in 1 2 3 4; do key_step ctrl+z "$mode: Ctrl+Z number $k"; done
  save_as "$mode-undone.tlvds"
  expect "$mode-undone.tlvds" "0 0 " "$mode: after four Ctrl+Z"
  for k in 1 2 3 4; do key_step ctrl+y "$mode: Ctrl+Y number $k"; done
  save_as "$mode-redone.tlvds"
  same_bytes "$mode-before.tlvds" "$mode-redone.tlvds" "$mode: the save after four Ctrl+Y differs from the one before"
done

# A new design (the last one was saved, so no question), a path of three
# clicks picked with the Select tool and renamed.
xdotool windowfocus "$WID" 2>/dev/null || true
xdotool keydown ctrl
sleep 0.3
xdotool key n
sleep 0.3
xdotool keyup ctrl
settle_window
arm_pen
pen_clicks 500 300 640 310 560 420
xdotool key Escape
settle_window
click_at 570 305
settle_window
save_as drawn.tlvds
expect drawn.tlvds "1 2 Object 1" "the path of three clicks"

# The Name field of the Object section: the old name is taken out, a slip
# typed and corrected, Enter.
click_at 1106 207
xdotool key --delay 200 End
xdotool key --delay 200 --repeat 12 BackSpace
xdotool type --delay 200 "Leag"
xdotool key --delay 200 BackSpace
xdotool type --delay 200 "f"
xdotool key --delay 200 Return
xdotool mousemove --window "$WID" 1200 650
settle_window
save_as named.tlvds
expect named.tlvds "1 2 Leaf" "the renamed path"

# Edit > Undo, Edit > Redo.
menu_step 127 33 "Edit > Undo"
save_as unnamed.tlvds
expect unnamed.tlvds "1 2 Object 1" "Edit > Undo of the name"
menu_step 127 49 "Edit > Redo"
save_as renamed.tlvds
same_bytes named.tlvds renamed.tlvds "Edit > Redo did not give the renamed path back"

# A click on empty canvas, then three steps back and three forward.
click_at 860 470
xdotool mousemove --window "$WID" 1200 650
settle_window
save_as left.tlvds
expect left.tlvds "1 2 Leaf" "the click on empty canvas"
key_step ctrl+z "Ctrl+Z of the name"
save_as back1.tlvds
expect back1.tlvds "1 2 Object 1" "the first Ctrl+Z after the click"
key_step ctrl+z "Ctrl+Z of the third click"
save_as back2.tlvds
expect back2.tlvds "1 1 Object 1" "the second Ctrl+Z after the click"
key_step ctrl+z "Ctrl+Z of the second click"
save_as back3.tlvds
expect back3.tlvds "1 0 Object 1" "the third Ctrl+Z after the click"
for k in 1 2 3; do key_step ctrl+y "Ctrl+Y number $k after the click"; done
save_as forward.tlvds
same_bytes left.tlvds forward.tlvds "three Ctrl+Y did not give the save made before the undos"

request_close "$WID"
expect_exit_zero
echo "ok: undo and redo with the Select tool, the Edit tool and the pen, and a renamed path, saved as expected"
