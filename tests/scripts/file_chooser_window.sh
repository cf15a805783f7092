#!/usr/bin/env bash
# The editor with nothing on PATH (an empty folder), so that neither zenity
# nor kdialog nor xdg-open is found: every file pick is answered in the
# editor's own file chooser, a dialog drawn in the window.
#   - Escape and Cancel leave it without opening or writing anything;
#   - File ▸ Open: a path typed (the "/" takes it to the path field) and
#     Return opens the design;
#   - Save As: the name field has the keyboard; a full path without an
#     extension writes the design in another folder, ".tlvds" added, byte
#     for byte the file opened;
#   - Save As onto the existing file asks first; "Replace" writes it again,
#     the same bytes;
#   - File ▸ Export ▸ DST… writes a DST file that decodes;
#   - the bulk export writes its files into a folder picked in the chooser;
#   - Ctrl+S on a new design: a bare name lands in the last folder used; a
#     full path and Return saves there;
#   - Help ▸ Getting Started shows the address in the window;
#   - the quit dialog's "Save" on an untitled design opens the chooser, and
#     once a name is given the design is saved and the editor ends with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$WORK/nothing" "$WORK/designs" "$WORK/other" "$WORK/machine" "$WORK/bulk"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$WORK/rose-as-given.tlvds"
FAIL_FOLDERS=("$WORK/designs" "$WORK/other" "$WORK/machine" "$WORK/bulk")

# The editor started with PATH set to an empty folder.
without_dialog_tools

title_is() { [ "$(xdotool getwindowname "$WID")" = "$1" ]; }
wait_title() {
  poll 40 title_is "$1" || fail "the window title is '$(xdotool getwindowname "$WID")', not '$1'"
}
keys() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  input_then_frames 5 key "$@"
}
type_text() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  xdotool type --delay 40 "$1"
}
panel_shown() {
  PANEL="$("$PY" "$SRC/tests/scripts/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT")"
}
# wide_panel: a panel as wide as the chooser's (the other dialogs are
# narrower).
wide_panel() {
  shot && panel_shown || return 1
  local l r
  read -r l _ r _ <<<"$PANEL"
  [ $((r - l)) -ge 600 ]
}
# chooser_shown: the chooser's panel with its two buttons (the main one and
# "Cancel") in $BUTTONS.
chooser_shown() {
  poll 20 wide_panel && wait_for_dialog 2 || fail "no file chooser with its two buttons appeared"
}
# two_buttons_soon: a panel with two buttons within some seconds.
two_buttons_soon() {
  local _
  for _ in $(tries 12); do
    shot
    [ "$(dialog_buttons 2>/dev/null | wc -l)" = 2 ] && return 0
    sleep 0.5
  done
  return 1
}
# open_with <modifiers> <key>: the chord until the chooser shows (tried
# again while a key may have come before the focus), its buttons then in
# $BUTTONS.
open_with() {
  local _
  for _ in 1 2 3; do
    chord "$1" "$2"
    two_buttons_soon && chooser_shown && return 0
  done
  fail "$1+$2 opened no file chooser"
}
# decode_dst <file>: the DST file decodes: a header, 3-byte records with their
# fixed bits, moves that stay in the hoop, stitches, the end record.
decode_dst() {
  "$PY" - "$1" <<'PYEOF'

import sys
data = open(sys.argv[1], "rb").read()
header, body = data[:512], data[512:]
assert header.startswith(b"LA:"), header[:20]
assert len(body) % 3 == 0 and len(body) >= 6, len(body)
records = [body[i:i + 3] for i in range(0, len(body), 3)]
assert records[-1] == b"\x00\x00\xf3", records[-1]
# Every record has the two set bits of its third byte.
assert all(r[2] & 0x03 == 0x03 for r in records), "a record without its fixed bits"
def bit(b, n): return (b >> n) & 1
x = y = 0
for r in records[:-1]:
    b0, b1, b2 = r
    x += bit(b0, 0) - bit(b0, 1) + 9 * (bit(b0, 2) - bit(b0, 3)) + 3 * (bit(b1, 0) - bit(b1, 1)) \
        + 27 * (bit(b1, 2) - bit(b1, 3)) + 81 * (bit(b2, 2) - bit(b2, 3))
    y += bit(b0, 7) - bit(b0, 6) + 9 * (bit(b0, 5) - bit(b0, 4)) + 3 * (bit(b1, 7) - bit(b1, 6)) \
        + 27 * (bit(b1, 5) - bit(b1, 4)) + 81 * (bit(b2, 5) - bit(b2, 4))
    assert abs(x) < 2000 and abs(y) < 2000, (x, y)
stitches = sum(1 for r in records[:-1] if r[2] & 0xc0 == 0)
assert stitches > 50, stitches
print(f"DST: {len(records)} records, {stitches} stitches")
PYEOF
}
wait_file() { poll 40 test -s "$1" || fail "$1 was not written"; }

launch_editor
wait_for_canvas
xdotool mousemove --window "$WID" 600 500

# --- Escape and Cancel change nothing.
open_with ctrl o
keys Escape
wait_until_no_dialog "the chooser after Escape"
title_is "Untitled — Tolvane" || fail "Escape changed the design"
open_with ctrl o
press_button 2
wait_until_no_dialog "the chooser after Cancel"
title_is "Untitled — Tolvane" || fail "Cancel changed the design"

# --- Open by a typed path.
open_with ctrl o
type_text "$WORK/designs/rose.tlvds"
keys Return
wait_title "rose.tlvds — Tolvane"
wait_until_no_dialog "the chooser after opening"

# --- Save As in another folder, the extension added.
open_with "ctrl shift" s
keys Escape
wait_until_no_dialog "the save chooser after Escape"
open_with "ctrl shift" s
type_text "$WORK/other/copy"
keys Return
wait_file "$WORK/other/copy.tlvds"
wait_title "copy.tlvds — Tolvane"
cmp -s "$WORK/other/copy.tlvds" "$WORK/rose-as-given.tlvds" || fail "Save As did not write the design as opened"
[ -z "$(ls -A "$WORK/other" | grep -v '^copy.tlvds$')" ] || fail "Save As left other files: $(ls -A "$WORK/other")"

# --- Save As onto the existing file: the replace question, then Replace.
touch -d '2020-01-01 00:00' "$WORK/designs/rose.tlvds"
before="$(stat -c %Y "$WORK/designs/rose.tlvds")"
open_with "ctrl shift" s
SAVE_ROW="$BUTTONS"
type_text "$WORK/designs/rose"
keys Return
asked=""
for _ in $(tries 40); do
  if wait_for_buttons 2 shown_dialog_buttons && [ "$BUTTONS" != "$SAVE_ROW" ]; then asked=1; break; fi
  sleep 0.5
done
[ -n "$asked" ] || fail "no replace question came up"
[ "$(stat -c %Y "$WORK/designs/rose.tlvds")" = "$before" ] || fail "the file was replaced before the answer"
press_button 1
rewritten() { [ "$(stat -c %Y "$WORK/designs/rose.tlvds")" != "$before" ]; }
poll 40 rewritten || fail "Replace did not write the file"
wait_title "rose.tlvds — Tolvane"
cmp -s "$WORK/designs/rose.tlvds" "$WORK/other/copy.tlvds" || fail "the design saved again differs from the first save"

# --- File ▸ Export ▸ DST…
exported=""
for _ in 1 2 3; do
  click_at 20 10
  click_at 60 183
  click_at 282 199
  if two_buttons_soon && chooser_shown; then exported=1; break; fi
  xdotool key Escape
done
[ -n "$exported" ] || fail "File ▸ Export ▸ DST… opened no chooser"
type_text "$WORK/machine/rose"
keys Return
wait_file "$WORK/machine/rose.dst"
decode_dst "$WORK/machine/rose.dst" || fail "the DST file does not decode"
wait_until_no_dialog "the export chooser"

# --- File ▸ Export ▸ Several formats at once…: the folder picked in the
# chooser (typed, entered with Return, chosen with Return), then Export.
opened=""
for _ in 1 2 3; do
  click_at 20 10
  click_at 60 183
  click_at 330 317
  if poll 10 eval 'shot && panel_shown'; then opened=1; break; fi
  xdotool key Escape
done
[ -n "$opened" ] || fail "the bulk export dialog did not open"
read -r PL PT _ _ <<<"$PANEL"
# "Choose…" on the Folder row, below the list of formats.
click_at $((PL + 77)) $((PT + 263))
poll 20 wide_panel || fail "Choose… opened no file chooser"
chooser_shown
type_text "$WORK/bulk"
keys Return
# Entered: the path field shows the folder, nothing is offered in it.
sleep 1
keys Return
# The dialog is back with the folder (a narrower panel than the chooser's):
# its lowest row is Export and Cancel.
bulk_back() { ! wide_panel && panel_shown; }
poll 40 bulk_back || fail "the bulk export dialog did not come back after the folder pick"
wait_for_dialog 2 || fail "the bulk export dialog shows no Export and Cancel"
press_button 1
poll 60 eval 'ls "$WORK/bulk/"*.dst >/dev/null 2>&1' || fail "the bulk export wrote no DST file into the picked folder"
ls "$WORK/bulk/"*.pes >/dev/null 2>&1 || fail "the bulk export wrote no PES file into the picked folder"
decode_dst "$(ls "$WORK/bulk/"*.dst | head -1)" || fail "the bulk export's DST file does not decode"
keys Escape
wait_until_no_dialog "the bulk export dialog"

# --- Ctrl+S on a new design: the chooser opens in the last folder used (the
# bulk export's) with the name field taking the keys.
chord ctrl n
wait_title "Untitled — Tolvane"
open_with ctrl s
type_text "fresh"
keys Return
wait_file "$WORK/bulk/fresh.tlvds"
wait_title "fresh.tlvds — Tolvane"
chord ctrl n
wait_title "Untitled — Tolvane"
open_with ctrl s
type_text "$WORK/designs/new design"
keys Return
wait_file "$WORK/designs/new design.tlvds"
wait_title "new design.tlvds — Tolvane"
jq -e '.version' "$WORK/designs/new design.tlvds" >/dev/null || fail "the new design file does not read as a design"

# --- Help ▸ Getting Started: nothing can open the address; the window
# shows it in a panel.
wait_until_no_dialog "the chooser"
shown=""
for _ in 1 2 3; do
  click_at 295 9
  click_at 330 33
  for __ in $(tries 20); do
    shot
    if "$PY" "$SRC/tests/scripts/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null; then
      shown=1
      break
    fi
    sleep 0.5
  done
  [ -n "$shown" ] && break
  xdotool key Escape
done
[ -n "$shown" ] || fail "Help ▸ Getting Started showed no panel"
grep -q "could not open https://" "$WORK/app.log" || fail "the docs address was handed to a program after all"
keys Return
wait_until_no_dialog "the address panel"

# --- The quit dialog's Save on an untitled design with work in it.
chord ctrl n
wait_title "Untitled — Tolvane"
draw_triangle
request_close "$WID"
wait_for_dialog 3 || fail "no quit dialog with three buttons"
press_button 1
chooser_shown
type_text "$WORK/other/at quit"
keys Return
expect_exit_zero
[ -s "$WORK/other/at quit.tlvds" ] || fail "the quit dialog's Save wrote no file"
jq -e '.objects | length > 0' "$WORK/other/at quit.tlvds" >/dev/null || fail "the design saved at quit holds no object"
echo "ok: the in-window chooser opened, saved, replaced, exported, saved new designs and saved at quit; the docs address was shown"
