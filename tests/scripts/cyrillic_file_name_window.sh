#!/usr/bin/env bash
# A design whose file name is in Cyrillic, in the in-window file chooser
# (nothing on PATH, so neither zenity nor kdialog answers):
#   - File ▸ Open lists "Роза.tlvds" beside "????.tlvds", a file of the same
#     bytes and time whose name has as many characters, all question marks:
#     the rows' size and date are drawn alike, the names differ (a name whose
#     letters the interface lacks would draw as the same row of "?");
#   - the row chosen with the keys opens, and the title names it.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
NAMES="$WORK/names"
mkdir -p "$NAMES"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$NAMES/Роза.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$NAMES/????.tlvds"
touch -d '2024-05-01 12:00' "$NAMES/Роза.tlvds" "$NAMES/????.tlvds"
FAIL_FOLDERS=("$NAMES")
without_dialog_tools

keys() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  input_then_frames 5 key "$@"
}
title_is() { [ "$(xdotool getwindowname "$WID")" = "$1" ]; }

launch_editor
wait_for_canvas
xdotool mousemove --window "$WID" 600 500

# --- File ▸ Open: the chooser, taken to the folder by a typed path.
opened=""
for _ in 1 2 3; do
  hold_ctrl_key o
  if wait_for_dialog 2; then opened=1; break; fi
done
[ -n "$opened" ] || fail "Ctrl+O opened no file chooser"
xdotool type --delay 40 "$NAMES"
keys Return
# The pointer off the panel: no row is drawn hovered.
xdotool mousemove --window "$WID" 5 $((HEIGHT - 5))

# Both rows listed with their size and date drawn alike; their names differ.
compare_rows() {
  shot || return 1
  local box
  box="$("$PY" "$SRC/tests/scripts/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT")" || return 1
  # shellcheck disable=SC2086
  VERDICT="$("$PY" "$SRC/tests/scripts/lib/twin_rows.py" "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" $box)"
}
rows_found() { compare_rows && [ -n "$VERDICT" ]; }
poll 40 rows_found || fail "the chooser did not list the two designs of $NAMES"
[ "$VERDICT" = "names differ" ] ||
  fail "the Cyrillic name is drawn as the row of question marks is ($VERDICT)"

# --- The last row (the Cyrillic name sorts after "?") opens with Return.
keys End
keys Return
poll 40 title_is "Роза.tlvds — Tolvane" || fail "the window title is '$(xdotool getwindowname "$WID")', not 'Роза.tlvds — Tolvane'"
wait_until_no_dialog "the chooser after opening"
request_close "$WID"
expect_exit_zero
echo "ok: the chooser drew the Cyrillic file name in its own letters and opened the design"
