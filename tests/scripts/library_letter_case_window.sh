#!/usr/bin/env bash
# Library files whose names differ only in letter case, in the real editor
# under a virtual X server:
#   - a stitch font and a decorative stitch handed over on the command line
#     ("X.TOLVFONT", "ÄRMEL.tolvdeco") while the user's library holds
#     "x.tolvfont" and "ärmel.tolvdeco": the "Replace" question is asked
#     (a zenity stand-in answers yes) and one file remains, holding the new
#     bytes;
#   - the tatami designer: "Foo" saved, then "foo": one file, foo.tolvtatami,
#     holding "foo"; "Zed2" saved while Zed2.tolvtatami holds the pattern
#     "Other": that file keeps "Other" and the new pattern goes beside it;
#   - after a restart the folders are as they were left, and every run
#     answers a close request with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_dialog_answers
FONTS="$APPDATA/tolvane/fonts"
DECOS="$APPDATA/tolvane/decoratives"
TATAMI="$APPDATA/tolvane/tatami"
FAIL_FOLDERS=("$FONTS" "$DECOS" "$TATAMI")
mkdir -p "$FONTS" "$DECOS" "$TATAMI"

# only_files <folder> <name>...: the folder holds exactly these files.
only_files() {
  local folder="$1"
  shift
  [ "$(cd "$folder" && ls -A | LC_ALL=C sort | tr '\n' '/')" = "$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' '/')" ]
}
# held_name <file>: the "name" a library file holds.
held_name() { "$PY" -c 'import json, sys; print(json.load(open(sys.argv[1]))["name"])' "$1"; }

# ---- installs from the command line
FONT='{"name":"Probe","em_mm":10,"version":2,"glyphs":[]}'
printf '%s' '{"name":"Older","em_mm":10,"version":2,"glyphs":[]}' >"$FONTS/x.tolvfont"
printf '%s' "$FONT" >"$WORK/X.TOLVFONT"
DECO='{"name":"ÄRMEL","version":2,"nodes":[{"p":[0,0]},{"p":[0,10]}]}'
printf '%s' '{"name":"ärmel","version":2,"nodes":[{"p":[0,0]},{"p":[0,5]}]}' >"$DECOS/ärmel.tolvdeco"
printf '%s' "$DECO" >"$WORK/ÄRMEL.tolvdeco"
# The notice of each install holds up the frames while SDL shows it in a box
# of its own: Return closes it.
close_boxes() {
  local box
  for box in $(named_windows "Installed"); do
    [ "$box" = "$WID" ] || xdotool key --window "$box" Return 2>/dev/null || true
  done
}
launch_editor "$WORK/X.TOLVFONT" "$WORK/ÄRMEL.tolvdeco"
close_boxes_gone() { close_boxes; [ -z "$(named_windows "Installed")" ]; }
installed() { close_boxes; only_files "$FONTS" X.tolvfont && only_files "$DECOS" ÄRMEL.tolvdeco; }
poll 120 installed || fail "the installs left: $(ls -A "$FONTS" "$DECOS" | tr '\n' ' ')"
[ "$(cat "$FONTS/X.tolvfont")" = "$FONT" ] || fail "X.tolvfont holds $(cat "$FONTS/X.tolvfont")"
[ "$(cat "$DECOS/ÄRMEL.tolvdeco")" = "$DECO" ] || fail "ÄRMEL.tolvdeco holds $(cat "$DECOS/ÄRMEL.tolvdeco")"
[ "$(grep -c -- "--question.*--title=Replace" "$WORK/dialogs.log")" = 2 ] ||
  fail "not one Replace question each: $(cat "$WORK/dialogs.log")"
poll 20 close_boxes_gone || true
request_close "$WID"
expect_exit_zero

# ---- the tatami designer
# The layout in window points (1280 x 720): the Tools menu and its "Design
# tatami pattern…" row, a point of the highlighted Move button, the Name
# field and the save button; once a save shows its "Saved to …" line under
# them, the rows above move up by a line.
TOOLS=(252 9)
TATAMI_ENTRY=(290 148)
MOVE_BUTTON=(100 62)
NAME_FIELD=(270 635)
SAVE_BUTTON=(402 637)
NAME_FIELD_AFTER=(270 618)
SAVE_BUTTON_AFTER=(410 620)
hold_key() {
  xdotool keydown "$1"
  sleep 0.12
  xdotool keyup "$1"
  sleep 0.08
}
designer_shown() {
  local r g b
  shot
  read -r r g b <<<"$(rgb_at "${MOVE_BUTTON[@]}")"
  [ "$r" -gt 235 ] && [ "$g" -gt 110 ] && [ "$g" -lt 160 ] && [ "$b" -lt 140 ]
}
# save_as <name> <check>: types the name and presses the save button until
# the check holds (a click the GUI missed is repeated).
save_as() {
  local name="$1" _ __
  shift
  for _ in 1 2 3; do
    click_at "${NAME_FIELD[@]}"
    hold_key End
    for __ in $(seq 12); do hold_key BackSpace; done
    xdotool type --delay 150 "$name"
    sleep 0.5
    click_at "${SAVE_BUTTON[@]}"
    poll 20 "$@" && { NAME_FIELD=("${NAME_FIELD_AFTER[@]}"); SAVE_BUTTON=("${SAVE_BUTTON_AFTER[@]}"); return 0; }
  done
  fail "saving \"$name\" left: $(ls -A "$TATAMI" | tr '\n' ' ')"
}
# A file named Zed2 that holds another pattern.
printf '%s' '{"name":"Other","version":2,"width":3.0,"rows":[[0.0]]}' >"$TATAMI/Zed2.tolvtatami"

start_editor
menu_entry_until "${TOOLS[@]}" "${TATAMI_ENTRY[@]}" designer_shown ||
  fail "Tools ▸ Design tatami pattern… showed no designer"
settle_window
saved_foo() { only_files "$TATAMI" Foo.tolvtatami Zed2.tolvtatami; }
save_as Foo saved_foo
replaced_by_foo() { only_files "$TATAMI" foo.tolvtatami Zed2.tolvtatami; }
save_as foo replaced_by_foo
[ "$(held_name "$TATAMI/foo.tolvtatami")" = foo ] || fail "foo.tolvtatami holds $(cat "$TATAMI/foo.tolvtatami")"
saved_beside() { only_files "$TATAMI" foo.tolvtatami Zed2.tolvtatami Zed2_2.tolvtatami; }
save_as Zed2 saved_beside
[ "$(held_name "$TATAMI/Zed2.tolvtatami")" = Other ] || fail "Zed2.tolvtatami was replaced: $(cat "$TATAMI/Zed2.tolvtatami")"
[ "$(held_name "$TATAMI/Zed2_2.tolvtatami")" = Zed2 ] || fail "Zed2_2.tolvtatami holds $(cat "$TATAMI/Zed2_2.tolvtatami")"
request_close "$WID"
expect_exit_zero

# ---- a restart changes nothing on disk
start_editor
settle_window
only_files "$TATAMI" foo.tolvtatami Zed2.tolvtatami Zed2_2.tolvtatami || fail "the restart changed the tatami folder"
only_files "$FONTS" X.tolvfont || fail "the restart changed the fonts folder"
only_files "$DECOS" ÄRMEL.tolvdeco || fail "the restart changed the decoratives folder"
request_close "$WID"
expect_exit_zero
echo "PASS"
