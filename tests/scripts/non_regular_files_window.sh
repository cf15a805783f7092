#!/usr/bin/env bash
# Files that are no regular files, handed to the real editor under a virtual
# X server: a named pipe nobody writes to, a socket, /dev/zero (through a
# link) and a folder, each named as a stitch font, a decorative stitch and a
# design on the command line, and as an SVG picked in File ▸ Import SVG….
#   - with no dialog tool on the editor's PATH, each refusal is shown (in SDL's own
#     box where the display offers one, else drawn in the window: a dialog
#     panel over the editor) and its reason ("named pipe", "socket",
#     "device", "folder") is given;
#   - nothing reaches the user's fonts and decoratives folders;
#   - the editor still answers a close request with status 0.
# A reader that blocked on the pipe would leave the window black and deaf to
# the close request: the script's own time-out fails it then.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
FONTS="$APPDATA/tolvane/fonts"
DECOS="$APPDATA/tolvane/decoratives"
FAIL_FOLDERS=("$FONTS" "$DECOS")
# The editor's PATH offers no dialog tool, whatever the machine has.
without_dialog_tools

# make_special <kind> <path>: a file of that kind at the path.
SOCKETS=()
make_special() {
  case "$1" in
    fifo) mkfifo "$2" ;;
    socket)
      "$PY" - "$2" <<'PYEOF' &
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
time.sleep(600)
PYEOF
      SOCKETS+=($!)
      for _ in $(tries 50); do [ -S "$2" ] && return 0; sleep 0.1; done
      fail "no socket at $2"
      ;;
    zero) ln -s /dev/zero "$2" ;;
    folder) mkdir "$2" ;;
  esac
}
cleanup_sockets() { local p; for p in ${SOCKETS[@]+"${SOCKETS[@]}"}; do kill "$p" 2>/dev/null || true; done; }
trap 'cleanup_sockets; [ -n "$APID" ] && kill "$APID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT

# A message reaches the user in SDL's own box where the display allows one
# (it holds up the editor's frames until closed: Return closes it), else in
# a panel drawn over the editor's window.
BOXES=0
close_boxes() {
  local box
  for box in $(named_windows "^(Couldn't install|Open failed|Read failed)"); do
    [ "$box" = "$WID" ] && continue
    xdotool key --window "$box" Return 2>/dev/null || true
    BOXES=$((BOXES + 1))
    [ "$(grep -c '\[message\]' "$WORK/app.log" || true)" -ge 3 ] && LAST_PRESSED=1
  done
  return 0
}
# last_box_closed: in SDL's boxes a reason is logged as its box opens, and
# the next box opens only once the one before is closed: a box pressed once
# three reasons are logged is the last, and once it is gone the close
# request can be taken (a box still up holds it back).
last_box_closed() {
  if [ -n "$(named_windows "^(Couldn't install|Open failed|Read failed)" | grep -vx "$WID")" ]; then
    close_boxes
    return 1
  fi
  [ "$LAST_PRESSED" = 1 ]
}
message_shown() {
  close_boxes
  [ "$BOXES" -gt 0 ] && return 0
  shot
  "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" 300 >/dev/null
}

declare -A REASON=([fifo]="named pipe" [socket]="socket" [zero]="device" [folder]="folder")
for kind in fifo socket zero folder; do
  DIR="$WORK/$kind"
  mkdir -p "$DIR"
  make_special "$kind" "$DIR/q.tolvfont"
  make_special "$kind" "$DIR/y.tolvdeco"
  make_special "$kind" "$DIR/x.tlvds"
  BOXES=0
  LAST_PRESSED=0
  launch_editor "$DIR/q.tolvfont" "$DIR/y.tolvdeco" "$DIR/x.tlvds"
  poll 120 message_shown || fail "$kind: no message was shown"
  # One refusal for each of the three files, each with its reason (the
  # boxes shown one after the other are closed as they come).
  count_reasons() { close_boxes; [ "$(grep -c "\[message\].*${REASON[$kind]}" "$WORK/app.log")" -ge 3 ]; }
  poll 60 count_reasons || fail "$kind: the reasons given were: $(grep '\[message\]' "$WORK/app.log")"
  for name in q.tolvfont y.tolvdeco x.tlvds; do
    grep "\[message\].*$name.*${REASON[$kind]}" "$WORK/app.log" >/dev/null ||
      fail "$kind: no message names $name with its reason"
  done
  [ -z "$(ls -A "$FONTS" 2>/dev/null)" ] || fail "$kind: something was copied into the fonts folder"
  [ -z "$(ls -A "$DECOS" 2>/dev/null)" ] || fail "$kind: something was copied into the decoratives folder"
  if [ "$BOXES" -gt 0 ]; then
    poll 60 last_box_closed || fail "$kind: the last message box did not open and close"
  fi
  request_close "$WID"
  expect_exit_zero
done

# The SVG import: the file dialog (a stand-in) answers with each special
# file in turn; the refusal ("Import failed") goes to the same stand-in.
with_dialog_tools
use_dialog_answers
launch_editor
wait_for_canvas
for kind in fifo socket zero folder; do
  SVG="$WORK/$kind/picked.svg"
  make_special "$kind" "$SVG"
  printf '%s\n' "$SVG" >"$ANSWER"
  : >"$WORK/dialogs.log"
  import_svg_from_menu
  refused() { grep -q -- "Import failed.*picked.svg.*${REASON[$kind]}" "$WORK/dialogs.log"; }
  poll 60 refused || fail "$kind: the SVG import showed no refusal with its reason ($(cat "$WORK/dialogs.log"))"
done
request_close "$WID"
expect_exit_zero
echo "PASS"
