#!/usr/bin/env bash
# Messages and questions of the real editor under a virtual X server, run
# once with an X server that has no core fonts and once with one that has
# some (TOLVANE_X_CORE_FONTS=1, where SDL's own box can show). The editor
# is handed a named pipe as a stitch font (refused: "it is a named pipe")
# and a stitch font whose name the user's library holds already:
#   - with zenity (a stand-in that writes down what it is asked and agrees)
#     both go to zenity, the refusal (an information box, as every
#     install message) and the question "Replace Probe.tolvfont?"; the font
#     is installed, and no SDL box shows;
#   - with no dialog helper at all the same refusal and question are shown
#     in SDL's box where the server has core fonts, else drawn in the
#     window; answering "Replace" installs the font;
#   - (without core fonts only) a zenity box's process ends with the editor
#     when the editor is killed while the box is up.
# Every editor that is not killed answers a close request with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
CORE_FONTS="${TOLVANE_X_CORE_FONTS:-0}"
FONTS="$APPDATA/tolvane/fonts"
FAIL_FOLDERS=("$FONTS")
mkdir -p "$FONTS" "$WORK/in"
mkfifo "$WORK/in/q.tolvfont"
NEW='{"name":"Probe","em_mm":10,"version":2,"glyphs":[]}'
OLD='{"name":"Older","em_mm":10,"version":2,"glyphs":[]}'
printf '%s' "$NEW" >"$WORK/in/Probe.tolvfont"
REFUSAL="Couldn't install stitch font"
QUESTION="Replace Probe.tolvfont?"

# fresh_library: the user's library holds the older Probe.tolvfont.
fresh_library() { printf '%s' "$OLD" >"$FONTS/Probe.tolvfont"; }
replaced() { [ "$(cat "$FONTS/Probe.tolvfont")" = "$NEW" ]; }
# sdl_box <title>: the id of SDL's box of that title, when one is shown.
sdl_box() {
  local box
  for box in $(named_windows -x "$1"); do
    [ "$box" = "${WID:-}" ] || { echo "$box"; return 0; }
  done
  return 1
}

# ---- zenity: the refusal and the question reach it in either font state.
use_dialog_answers
fresh_library
launch_editor "$WORK/in/q.tolvfont" "$WORK/in/Probe.tolvfont"
asked() { grep -qF -- "--question --no-markup --title=$QUESTION" "$WORK/dialogs.log" 2>/dev/null; }
poll 120 asked || fail "zenity was not asked \"$QUESTION\" ($(cat "$WORK/dialogs.log" 2>/dev/null))"
grep -qF -- "--info --no-markup --title=$REFUSAL --text=q.tolvfont: it is a named pipe" "$WORK/dialogs.log" ||
  fail "the refusal did not reach zenity: $(cat "$WORK/dialogs.log")"
poll 60 replaced || fail "agreeing in zenity did not install the font"
poll 60 grep -qF -- "--info --no-markup --title=Installed stitch font" "$WORK/dialogs.log" ||
  fail "zenity did not show the install"
! sdl_box "$REFUSAL" >/dev/null || fail "SDL's box showed the refusal while zenity was there"
request_close "$WID"
expect_exit_zero

# ---- no dialog helper: SDL's box with core fonts, else the window's.
without_dialog_tools
fresh_library
: >"$WORK/seen"
launch_editor "$WORK/in/q.tolvfont" "$WORK/in/Probe.tolvfont"
if [ "$CORE_FONTS" = 1 ]; then
  # Each box holds up the frames until it is answered: Return takes its
  # first answer ("OK", "Replace").
  answer_boxes() {
    local title box
    for title in "$REFUSAL" "$QUESTION" "Installed stitch font"; do
      if box="$(sdl_box "$title")"; then
        grep -qxF "$title" "$WORK/seen" || echo "$title" >>"$WORK/seen"
        xdotool key --window "$box" Return 2>/dev/null || true
      fi
    done
    replaced && grep -qxF "Installed stitch font" "$WORK/seen"
  }
  poll 240 answer_boxes || fail "SDL's boxes shown: $(tr '\n' ',' <"$WORK/seen"); the font was $(replaced || echo "not ")replaced"
  [ "$(head -n2 "$WORK/seen" | tr '\n' ',')" = "$REFUSAL,$QUESTION," ] ||
    fail "SDL's boxes came as $(tr '\n' ',' <"$WORK/seen")"
else
  # The refusal is drawn first (one button, "OK": Return dismisses it),
  # then the question with its two answers.
  question_shown() {
    local buttons
    shot
    buttons="$("$PY" "$(dirname "$0")/lib/dialog_panel.py" bottom_buttons "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" \
      300)" || return 1
    [ "$(printf '%s\n' "$buttons" | wc -l)" = 2 ] && return 0
    grep -qx refusal "$WORK/seen" || echo refusal >>"$WORK/seen"
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool key --window "$WID" Return 2>/dev/null || true
    return 1
  }
  poll 240 question_shown || fail "no question with two answers was drawn in the window"
  grep -q refusal "$WORK/seen" || fail "the refusal was not drawn before the question"
  bottom_dialog_buttons() {
    shot && "$PY" "$(dirname "$0")/lib/dialog_panel.py" bottom_buttons "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 300
  }
  wait_for_buttons 2 bottom_dialog_buttons || fail "the question did not settle"
  replaced && fail "the font was replaced before the answer"
  press_button 1
  poll 60 replaced || fail "\"Replace\" in the window did not install the font"
  # The install's message: drawn, then dismissed.
  dismissed() {
    shot
    "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 300 >/dev/null ||
      return 0
    xdotool key --window "$WID" Return 2>/dev/null || true
    return 1
  }
  poll 60 dismissed || fail "the install's message stayed"
fi
grep -qF "[message] $REFUSAL: q.tolvfont: it is a named pipe" "$WORK/app.log" || fail "the refusal was not given"
request_close "$WID"
expect_exit_zero
with_dialog_tools

# ---- a zenity box's process ends with the editor, even on a kill.
if [ "$CORE_FONTS" != 1 ]; then
  mkdir -p "$WORK/stuck"
  cat >"$WORK/stuck/zenity" <<ZEOF
#!/bin/sh
echo \$\$ >"$WORK/zenity.pid.tmp" && mv "$WORK/zenity.pid.tmp" "$WORK/zenity.pid"
exec /bin/sleep 600
ZEOF
  chmod +x "$WORK/stuck/zenity"
  PATH="$WORK/stuck:$PATH" "$BIN" "$WORK/in/q.tolvfont" >"$WORK/app.log" 2>&1 &
  APID=$!
  poll 120 test -s "$WORK/zenity.pid" || fail "the editor did not start zenity for the refusal"
  BOX_PID="$(cat "$WORK/zenity.pid")"
  kill -0 "$BOX_PID" || fail "the zenity stand-in is not running"
  kill -9 "$APID"
  wait "$APID" 2>/dev/null || true
  APID=""
  # Gone, or a zombie its new parent has not collected yet.
  box_gone() { ! [ -e "/proc/$BOX_PID" ] || [ "$(awk '{print $3}' "/proc/$BOX_PID/stat" 2>/dev/null)" = Z ]; }
  if ! poll 20 box_gone; then
    kill "$BOX_PID" 2>/dev/null || true
    fail "zenity's process outlived the killed editor"
  fi
fi
echo "PASS"
