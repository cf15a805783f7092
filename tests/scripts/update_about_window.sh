#!/usr/bin/env bash
# The About window's update status line and "Check for updates" button in
# the real editor under a virtual X server, against a local HTTPS server
# (tests/scripts/lib/update_release.sh) whose manifest the test changes.
# - No manifest at launch: the launch check fails quietly (HTTP 404) and the
#   About window's line is in the label colour, the button enabled.
# - 1.6.0 published: the button's check opens the update dialog; after
#   "Remind me later" the line is orange ("v1.6.0 is available to
#   download.").
# - 0.1.0 published and the server holding its answers: while the check
#   runs the button is greyed and the line in the label colour ("Checking
#   for updates…"); once the server answers, the dialog says Tolvane is up
#   to date and, closed with Escape, leaves the line green.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/update_release.sh"
prepare_editor_run
use_refusing_dialogs
serve_release

ABOUT_X=330; ABOUT_Y=126
# about_parts: reads the About window in a fresh screenshot and sets
# BUTTON_X, BUTTON_Y, BUTTON_STATE, ORANGE and GREEN (see about_window.py);
# status 1 when it shows no button.
about_parts() {
  local parts
  shot
  parts="$("$PY" "$(dirname "$0")/lib/about_window.py" "$WORK/shot.png" "$X" "$Y")" || return 1
  read -r BUTTON_X BUTTON_Y BUTTON_STATE ORANGE GREEN <<<"$parts"
}
# line_is <plain|orange|green> <button state>: the About window shows the
# status line in that colour (plain: neither colour) and the button so.
line_is() {
  about_parts || return 1
  [ "$BUTTON_STATE" = "$2" ] || return 1
  case "$1" in
    plain) [ "$ORANGE" -lt 5 ] && [ "$GREEN" -lt 5 ] ;;
    orange) [ "$ORANGE" -gt 30 ] && [ "$GREEN" -lt 5 ] ;;
    green) [ "$GREEN" -gt 30 ] && [ "$ORANGE" -lt 5 ] ;;
  esac
}
# wait_for_line <colour> <button state> <what failed>: up to a minute.
wait_for_line() {
  local _
  for _ in $(tries 120); do
    line_is "$1" "$2" && return 0
    sleep 0.5
  done
  fail "$3 (button $BUTTON_STATE, orange $ORANGE, green $GREEN)"
}
# press_check: a click on "Check for updates", from the latest reading.
press_check() {
  xdotool mousemove "$BUTTON_X" "$BUTTON_Y"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  # Off the button: a hovered button is drawn in another colour.
  xdotool mousemove --window "$WID" 5 300
}
# check_until <polls> <command...>: clicks "Check for updates" and polls
# the command (which takes its own screenshot) up to <polls> times a quarter
# second apart; a click the GUI missed on a loaded machine is repeated
# (three at the most; clicking the greyed button does nothing). Status 1
# when the command never succeeded.
check_until() {
  local polls="$1" _ __
  shift
  for _ in 1 2 3; do
    press_check
    for __ in $(tries "$polls"); do
      "$@" && return 0
      sleep 0.25
    done
    about_parts || true
  done
  return 1
}
offer_shown_now() { shot && offer_shown; }
no_dialog_now() { ! dialog_buttons >/dev/null; }
# centred_dialog_shown: a dialog panel is centred on the window.
centred_dialog_shown() {
  "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null
}
BUTTON_STATE="none"; ORANGE=0; GREEN=0

# --- the launch check's failure
start_editor
menu_entry_until "$HELP_X" "$HELP_Y" "$ABOUT_X" "$ABOUT_Y" about_parts ||
  fail "Help ▸ About Tolvane… showed no Check for updates button"
wait_for_line plain enabled "the failed launch check did not leave a plain line and an enabled button"
echo "ok: after the failed launch check the line is plain and the button enabled"

# --- an update available
publish_release 1.6.0
check_until 40 offer_shown_now || fail "Check for updates opened no update offer"
# "Remind me later".
press_until 2 no_dialog_now || fail "Remind me later did not close the update offer"
wait_for_line orange enabled "the line did not turn orange for 1.6.0"
echo "ok: Check for updates found 1.6.0; the line is orange"

# --- checking, then the latest version
publish_release 0.1.0
touch "$SITE/hold"
# The check's own time-out (10 s) ends the greyed state if nothing else
# does: the button is looked at a few times after each click.
seen=""
check_until 8 line_is plain disabled && seen=1
rm -f "$SITE/hold"
[ -n "$seen" ] || fail "the button was not greyed with a plain line while the check ran (button $BUTTON_STATE, orange $ORANGE, green $GREEN)"
wait_for_shot "the check asked for showed no dialog" centred_dialog_shown
escape_until_gone centred_dialog_shown || fail "Escape did not close the up-to-date dialog"
wait_for_line green enabled "the line did not turn green for the latest version"
echo "ok: the button was greyed while checking; the latest version left a green line"

request_close "$WID"
expect_exit_zero
echo "ok: About's update line and button follow the checks in the real editor"
