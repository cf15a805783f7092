# Sourced by the scripted tests: start_virtual_display <work dir> <WxHxD>
# starts Xvfb on a free display (Xvfb picks it and writes its number),
# exports DISPLAY and sets XPID; the caller kills XPID when done.

# Every wait below (and the scripts' own waits, written with tries) ends as
# soon as its outcome shows; only its bound, reached when something is
# wrong, depends on the machine. TOLVANE_WAIT_SCALE multiplies every bound:
# the bounds as written suit a quiet machine and an optimised build, and
# the default of 3 covers a sanitizer build sharing two cores with other
# tests (CTest passes the factor for the build it runs).
WAIT_SCALE="${TOLVANE_WAIT_SCALE:-3}"
# scaled <n>: n times the wait factor, rounded up to a whole number.
scaled() { awk -v n="$1" -v s="$WAIT_SCALE" 'BEGIN { v = n * s; print (v == int(v)) ? v : int(v) + 1 }'; }
# tries <n>: the looks of a wait written for n looks: 1 to n scaled.
tries() { seq "$(scaled "$1")"; }

# The editor's update check goes to a closed local https port, so a launch
# check fails at once and quietly and no test reaches the network; a test
# with its own update server sets the variable again.
export TOLVANE_UPDATE_MANIFEST="${TOLVANE_UPDATE_MANIFEST:-https://127.0.0.1:1/latest.json}"

# The server's core fonts are set here, not left to what the machine has
# installed: SDL's own message box shows only where the X server has core
# fonts, so what a message looks like depends on them. By default the
# server has none but its built-in cursor and "fixed" fonts, which SDL's
# box cannot use; with TOLVANE_X_CORE_FONTS=1 it also has a font folder
# written here (lib/x_core_font.py), as a desktop's server would. Scripts
# about message boxes run both ways (tests/CMakeLists.txt).
x_font_path() {
  local work="$1"
  if [ "${TOLVANE_X_CORE_FONTS:-0}" = 1 ]; then
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/x_core_font.py" "$work/x_core_fonts" || return 1
    echo "built-ins,$work/x_core_fonts"
  else
    echo "built-ins"
  fi
}

start_virtual_display() {
  local work="$1" screen="$2" fonts
  command -v Xvfb >/dev/null || { echo "missing Xvfb"; return 1; }
  fonts="$(x_font_path "$work")" || { echo "could not write the X core fonts"; return 1; }
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -fp "$fonts" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  XPID=$!
  for _ in $(tries 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  # Window titles are UTF-8 ("Untitled — Tolvane"): xdotool reads them
  # through the locale.
  export LC_ALL=C.UTF-8
}

# accept_terms <per-user folder>: writes the record of accepted terms of use
# into the editor's folder under it (<folder>/tolvane/terms.json), so that no
# run waits on the terms dialog. Only the scripts that test that dialog start
# without it.
accept_terms() {
  mkdir -p "$1/tolvane"
  printf '{\n  "version": 1,\n  "accepted_at": 0\n}' >"$1/tolvane/terms.json"
}

# run_display_tests <WxHxD> <layer>/<module>...: runs the GoogleTest cases
# of each test folder (`$BUILD/tests/test_<layer> --module=<layer>/<module>`)
# that draw with software OpenGL on a fresh virtual display, with a private
# per-user folder; fails when one fails or when one skipped (a skip means the
# display was not usable). The caller sets BUILD to the build tree.
run_display_tests() {
  local screen="$1"; shift
  local m
  for m in "$@"; do
    [ -x "$BUILD/tests/test_${m%%/*}" ] || { echo "missing $BUILD/tests/test_${m%%/*}"; return 1; }
  done
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; return 1; }
  done
  WORK="$(mktemp -d)"
  XPID=""
  trap '[ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT
  start_virtual_display "$WORK" "$screen"
  export LIBGL_ALWAYS_SOFTWARE=1
  export APPDATA="$WORK/appdata"
  accept_terms "$APPDATA"
  # The display libraries (dbus) keep allocations until exit.
  export ASAN_OPTIONS="detect_leaks=0"
  for m in "$@"; do "$BUILD/tests/test_${m%%/*}" "--module=$m" | tee -a "$WORK/out.log"; done
  if grep -q '^\[  SKIPPED \]' "$WORK/out.log"; then
    echo "FAIL: tests skipped under the virtual display"
    return 1
  fi
}

# request_close <window id>: asks the window to close with a WM_DELETE_WINDOW
# client message, as a window manager would (Xvfb runs none). The sender
# waits for the server's answer to a round trip before it ends: a flush
# alone let about one message in eight vanish with the sender on a loaded
# machine, which looked like an editor ignoring its close request.
request_close() {
  /usr/bin/python3 - "$1" <<'PYEOF'
import sys
from Xlib import display, X, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
ev = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
w.send_event(ev, event_mask=X.NoEventMask)
d.sync()
PYEOF
}

# expect_exit_zero: waits up to three minutes (scaled) for the editor ($APID)
# to end after a close request and checks its exit status; reports through
# the caller's fail function.
expect_exit_zero() {
  local i
  for i in $(tries 1800); do
    kill -0 "$APID" 2>/dev/null || break
    # A window manager lets the user ask again; a request the editor has
    # already taken changes nothing.
    # Notes go to standard error: callers capture a function's output.
    if [ $((i % 300)) = 0 ] && [ -n "${WID:-}" ]; then
      echo "note: no exit $((i / 10)) s after the close request; asking again" >&2
      [ "$i" = 300 ] && describe_running_editor >&2
      request_close "$WID" 2>/dev/null || true
    fi
    sleep 0.1
  done
  [ "$i" -gt 300 ] && echo "note: the editor ended $((i / 10)) s after the first close request" >&2
  if kill -0 "$APID" 2>/dev/null; then
    describe_running_editor >&2
    fail "the process did not end after the close request"
  fi
  local status
  set +e
  wait "$APID"
  status=$?
  set -e
  APID=""
  [ "$status" = 0 ] || fail "exit status $status"
}

# named_windows [-x] <pattern>: the ids (decimal) of the top-level windows
# whose name matches the extended regular expression (with -x: is the
# pattern, as written), one a line. SDL's own message boxes are windows of
# their own, named with UTF-8 only, which xdotool's search by name does not
# find.
named_windows() {
  local how=-Eq id name
  [ "$1" = -x ] && { how=-Fxq; shift; }
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) "\(.*\)": .*/\1 \2/p' |
    while read -r id name; do
      if printf '%s\n' "$name" | grep "$how" -- "$1"; then echo "$((id))"; fi
    done
}

# describe_running_editor: what the editor ($APID) is doing when it should
# have ended: whether its window is still there and shows a dialog (a quit
# dialog means the design counted as unsaved), its threads' states and,
# where gdb is installed, their stacks.
describe_running_editor() {
  echo "--- the editor is still running"
  if [ -n "${WID:-}" ] && xdotool getwindowname "$WID" >/dev/null 2>&1; then
    echo "its window is open"
    if [ -n "${WORK:-}" ] && shot 2>/dev/null && B="$(dialog_buttons 2>/dev/null)"; then
      echo "a dialog with $(printf '%s\n' "$B" | wc -l) buttons is shown"
    fi
  else
    echo "its window is gone (it is ending)"
  fi
  local t
  for t in /proc/"$APID"/task/*; do
    echo "thread $(cat "$t/comm" 2>/dev/null): $(grep '^State' "$t/status" 2>/dev/null | cut -f2) in $(cat "$t/wchan" 2>/dev/null)"
  done
  if [ -n "${WORK:-}" ] && [ -s "$WORK/app.log" ]; then
    echo "its last output:"
    tail -n 20 "$WORK/app.log"
  fi
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$APID" -batch -ex 'thread apply all bt 12' 2>/dev/null | grep -E '^(Thread|#)' | head -120 || true
  fi
  echo "---"
}

# require_tools <tool>...: ends the script (status 1, "missing <tool>") when
# a tool it needs is not installed (scripts/setup installs them).
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
  done
}

# prepare_editor_run: for scripts that drive the real editor. Checks the
# tools, makes $WORK, starts a 1600x1000 virtual display and sets the
# editor's environment (software OpenGL, a private per-user folder holding
# only accepted terms of use). On exit the editor ($APID), the display and
# $WORK are removed.
prepare_editor_run() {
  require_tools Xvfb xdotool import convert
  PY=/usr/bin/python3
  "$PY" -c 'import Xlib' || { echo "missing python3-xlib"; exit 1; }
  WORK="$(mktemp -d)"
  XPID=""
  APID=""
  trap '[ -n "$APID" ] && kill "$APID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT
  start_virtual_display "$WORK" 1600x1000x24
  export LIBGL_ALWAYS_SOFTWARE=1
  export APPDATA="$WORK/appdata"
  accept_terms "$APPDATA"
  export ASAN_OPTIONS="detect_leaks=0"
  # The editor counts its frames there (see frames_drawn).
  export TOLVANE_FRAME_COUNT_FILE="$WORK/frames"
}

# use_program_without_starter_library: points $BIN at a hard link of the
# binary in a folder of its own that holds the thread palettes and the
# licences but not the starter library (the resource folder is the
# program's own folder). For scripts about the user's own library items,
# whose lists and pickers would otherwise begin with the starter items.
use_program_without_starter_library() {
  local dir="$WORK/program" built
  built="$(dirname "$BIN")"
  mkdir -p "$dir"
  ln "$BIN" "$dir/tolvane" 2>/dev/null || cp "$BIN" "$dir/tolvane"
  cp -r "$built/palettes" "$dir/palettes"
  cp "$built/THIRD-PARTY-LICENSES.html" "$dir/" 2>/dev/null || true
  BIN="$dir/tolvane"
}

# start_editor_saving_to <file> <binary>: puts a zenity stand-in on PATH that
# answers every file dialog with <file>, starts the editor ($APID), waits for
# its window ($WID) and reads the window's geometry ($X, $Y, $WIDTH, $HEIGHT).
start_editor_saving_to() {
  local target="$1" bin="$2"
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
case "\$*" in
  *--file-selection*) printf '%s\n' "$target" ;;
esac
exit 0
ZEOF
  chmod +x "$WORK/bin/zenity"
  export PATH="$WORK/bin:$PATH"
  "$bin" >"$WORK/app.log" 2>&1 &
  APID=$!
  WID="$(editor_window_id)" || true
  [ -n "$WID" ] || { echo "no window titled Tolvane appeared"; cat "$WORK/app.log"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$WID")"
}

# fail <message>: the default report of a failed check: the message, the
# last shot kept as /tmp/<script>_fail.png, a listing of each folder named
# in the array FAIL_FOLDERS and the editor's output. A script may define its
# own after sourcing this file.
fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" "/tmp/$(basename "$0" .sh)_fail.png" 2>/dev/null || true
  local folder
  for folder in ${FAIL_FOLDERS[@]+"${FAIL_FOLDERS[@]}"}; do ls -la "$folder" 2>/dev/null || true; done
  cat "$WORK/app.log" 2>/dev/null || true
  exit 1
}

# find_records_tool: sets BUILD to the build tree of the binary $BIN and
# RECORDS_TOOL to the DST decoder built in it (tests/dst_records), which
# the export scripts read their machine files back with; ends the script
# when it is missing.
find_records_tool() {
  BUILD="$(cd "$(dirname "$BIN")/.." && pwd)"
  RECORDS_TOOL="$BUILD/tests/dst_records"
  [ -x "$RECORDS_TOOL" ] || { echo "missing $RECORDS_TOOL"; exit 1; }
}

# without_dialog_tools: from here on the editor ($BIN) runs with PATH set to
# an empty folder, so neither zenity nor kdialog can be started whatever the
# machine has installed; with_dialog_tools gives back the binary as given.
without_dialog_tools() {
  mkdir -p "$WORK/nothing"
  GIVEN_BIN="$BIN"
  BIN="$WORK/editor-without-dialogs"
  printf '#!/bin/sh\nPATH="%s" exec "%s" "$@"\n' "$WORK/nothing" "$GIVEN_BIN" >"$BIN"
  chmod +x "$BIN"
}
with_dialog_tools() { BIN="${GIVEN_BIN:-$BIN}"; }

# use_refusing_dialogs: a zenity stand-in on PATH that answers nothing (as if
# every dialog were cancelled), for runs where no dialog is expected.
use_refusing_dialogs() {
  mkdir -p "$WORK/bin"
  printf '#!/bin/sh\nexit 1\n' >"$WORK/bin/zenity"
  chmod +x "$WORK/bin/zenity"
  export PATH="$WORK/bin:$PATH"
}

# use_dialog_answers: a zenity stand-in on PATH that answers every file
# dialog with the path written in $ANSWER (default $WORK/answer) at the time
# of the dialog; every other question is answered yes. Each question's
# arguments are added to $WORK/dialogs.log.
use_dialog_answers() {
  ANSWER="${ANSWER:-$WORK/answer}"
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
echo "\$@" >>"$WORK/dialogs.log"
case "\$*" in
  *--file-selection*) cat "$ANSWER" ;;
esac
exit 0
ZEOF
  chmod +x "$WORK/bin/zenity"
  export PATH="$WORK/bin:$PATH"
}

# answer_dialogs_with <path>: the stand-in of use_dialog_answers, answering
# every file dialog from now on with <path>.
answer_dialogs_with() {
  use_dialog_answers
  printf '%s\n' "$1" >"$ANSWER"
}

# file_dialog_asked: true once the stand-in of use_dialog_answers was asked
# for a file.
file_dialog_asked() { grep -q -- "--file-selection" "$WORK/dialogs.log" 2>/dev/null; }

# import_svg_from_menu: File ▸ Import SVG…, the fifth row of the File menu
# ("File" at the left of the 20-point menu bar; the menu's rows are 16
# points apart, the first centred 33 points down), until the stand-in of
# use_dialog_answers is asked for a file. A click the GUI missed on a loaded
# machine is repeated (a stray click lands on the empty canvas, which the
# select tool ignores); reports through the caller's fail function.
import_svg_from_menu() {
  local _ __
  for _ in 1 2 3; do
    click_at 20 10
    click_at 60 $((33 + 4 * 16))
    for __ in $(tries 50); do
      file_dialog_asked && return 0
      sleep 0.1
    done
  done
  fail "File ▸ Import SVG… opened no file dialog"
}

# find_svg_import_button: sets IMPORT_X and IMPORT_Y (window points) to the
# "Import" button of the "Import SVG" dialog in a fresh shot; fails when the
# dialog is not there. The dialog is centred on the window, 340 points wide
# inside 8 points of padding; "Import" is the first button of its last row.
# The dialog's bottom edge is found down the padding strip at its left
# (plain dialog background until the edge); the button's centre is 8 points
# of padding and half an 18-point button above it.
find_svg_import_button() {
  local cx=$((WIDTH / 2)) cy=$((HEIGHT / 2)) left bottom
  shot
  left=$((cx - 170 - 8))
  bottom="$("$PY" - "$WORK/shot.png" "$((X + left + 3))" "$((Y + cy))" <<'PYEOF'
import subprocess, sys
shot, x, y0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = subprocess.run(['convert', shot, '-crop', f'1x300+{x}+{y0}', '-colorspace', 'gray', '-depth', '8', 'txt:-'],
                     capture_output=True, text=True, check=True).stdout
rows = []
for line in out.splitlines():
    if line.startswith('#'):
        continue
    head, _, rest = line.partition(':')
    rows.append(int(float(rest.split('(')[1].split(')')[0].split(',')[0])))
bg = rows[0]
for i, v in enumerate(rows):
    if abs(v - bg) > 12:
        print(i)
        break
else:
    print(-1)
PYEOF
)"
  [ "$bottom" -gt 20 ] || fail "the Import SVG dialog did not show (bottom edge at $bottom)"
  IMPORT_X=$((left + 8 + 20))
  IMPORT_Y=$((cy + bottom - 8 - 9))
}

# launch_editor [arguments]: starts $BIN with the arguments ($APID, output in
# $WORK/app.log), waits for its window ($WID) and reads the window's geometry
# ($X, $Y, $WIDTH, $HEIGHT). start_editor also waits for the first frames.
launch_editor() {
  rm -f "${TOLVANE_FRAME_COUNT_FILE:-/nonexistent}"
  "$BIN" "$@" >"$WORK/app.log" 2>&1 &
  APID=$!
  WID="$(editor_window_id)" || true
  [ -n "$WID" ] || fail "no editor window appeared"
  eval "$(xdotool getwindowgeometry --shell "$WID")"
}
start_editor() {
  launch_editor "$@"
  wait_for_canvas
}

# Screenshot of the whole display into $WORK/shot.png.
shot() { import -window root "$WORK/shot.png"; }
# Mean luminance of the 5x5 pixels around window point ($1, $2).
lum() {
  convert "$WORK/shot.png" -crop "5x5+$((X + $1 - 2))+$((Y + $2 - 2))" -colorspace gray -format '%[fx:int(255*mean+.5)]' info:
}
# The darkest pixel of the 7x7 pixels around window point ($1, $2).
darkest() {
  convert "$WORK/shot.png" -crop "7x7+$((X + $1 - 3))+$((Y + $2 - 3))" -colorspace gray -format '%[fx:int(255*minima+.5)]' info:
}
# rgb_at <x> <y>: "r g b" of the window point in the last shot.
rgb_at() {
  convert "$WORK/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 \
    -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:
}
# button_face_at <x> <y>: whether the window point in the last shot has a
# button's face colour (245, 239, 230).
button_face_at() {
  local r g b
  read -r r g b <<<"$(rgb_at "$1" "$2")"
  [ "$r" = 245 ] && [ "$g" = 239 ] && [ "$b" = 230 ]
}
# poll <tries> <command...>: runs the command every 0.5 s until it succeeds,
# at most <tries> (scaled) times; false when it never did.
poll() {
  local n="$1" _
  shift
  for _ in $(tries "$n"); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
# frames_drawn: sets FRAMES to the number of frames the running editor has
# drawn ($TOLVANE_FRAME_COUNT_FILE; 0 before its first, or when no file).
frames_drawn() {
  FRAMES=0
  [ -n "${TOLVANE_FRAME_COUNT_FILE:-}" ] && { read -r FRAMES 2>/dev/null <"$TOLVANE_FRAME_COUNT_FILE" || true; }
  FRAMES="${FRAMES:-0}"
}
# await_design_shown <file name> <start> <limit s>: waits until the
# window's title names the design and a frame has been drawn after that
# (the frame that shows it), at most <limit s> seconds after <start> (a
# `date +%s.%N` reading); fails with the time it took otherwise.
await_design_shown() {
  local name="$1" start="$2" limit="$3" opened
  local -a within=(awk -v a="$start" -v l="$limit" 'BEGIN { "date +%s.%N" | getline b; exit !(b - a < l) }')
  while "${within[@]}"; do
    if xdotool getwindowname "$WID" 2>/dev/null | grep -qF "$name"; then
      frames_drawn
      opened="$FRAMES"
      while "${within[@]}"; do
        frames_drawn
        [ "$FRAMES" -gt "$opened" ] && return 0
        sleep 0.05
      done
      break
    fi
    sleep 0.05
  done
  fail "$name: no frame showing the design within $limit s ($(awk -v a="$start" 'BEGIN { "date +%s.%N" | getline b; printf "%.1f", b - a }') s)"
}
# chord <modifiers> <key>: the key with the modifiers held across frames, as
# a hand does ("ctrl", "ctrl shift").
chord() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.3
  # shellcheck disable=SC2086
  xdotool keydown $1
  sleep 0.3
  xdotool key "$2"
  sleep 0.3
  # shellcheck disable=SC2086
  xdotool keyup $1
}
# input_then_frames <tenths> <xdotool args...>: sends the input, then waits
# until the editor has drawn two frames more than before it (the first may
# have begun before the input came; the second has seen it), at most
# <tenths> tenths of a second: the wait of a hand's pace, which a loaded
# machine, whose frames come slowly, takes whole.
input_then_frames() {
  local looks=$(($1 * 5)) from i
  shift
  frames_drawn
  from="$FRAMES"
  xdotool "$@"
  for ((i = 0; i < looks; i++)); do
    frames_drawn
    [ "$FRAMES" -ge $((from + 2)) ] 2>/dev/null && return 0
    sleep 0.02
  done
}
# A left click at window point ($1, $2), pressed and released as a hand
# does, each step given the editor's next frames. A press within 0.6 s and
# 10 points of the last one waits out the rest: it would make a double
# click.
LAST_PRESS=(0 -100 -100)
click_at() {
  input_then_frames 3 mousemove --window "$WID" "$1" "$2"
  local now gap
  now="${EPOCHREALTIME/[.,]/}"
  if [ $(($1 - LAST_PRESS[1])) -le 10 ] && [ $((LAST_PRESS[1] - $1)) -le 10 ] &&
    [ $(($2 - LAST_PRESS[2])) -le 10 ] && [ $((LAST_PRESS[2] - $2)) -le 10 ]; then
    gap=$((600000 - (now - LAST_PRESS[0])))
    [ "$gap" -gt 0 ] && sleep "$(printf '0.%06d' "$gap")"
  fi
  LAST_PRESS=("${EPOCHREALTIME/[.,]/}" "$1" "$2")
  input_then_frames 3 mousedown 1
  input_then_frames 4 mouseup 1
}

# canvas_bottom [shot]: the window row where the canvas ends at the bottom,
# read from a screenshot (default $WORK/shot.png, the whole display with the
# window at $X, $Y; a window-only shot is read at 0, 0 when given as
# "<file> window"). The thread palette panel spans the bottom of the canvas
# when a palette is installed: its top border is the first grey row met
# going up column 56 (inside the panel's left padding, below the vertical
# ruler) from the bottom border. $HEIGHT when no panel is there.
canvas_bottom() {
  local file="${1:-$WORK/shot.png}" ox="$X" oy="$Y"
  [ "${2:-}" = window ] && { ox=0; oy=0; }
  convert "$file" -crop "1x$HEIGHT+$((ox + 56))+$oy" +repage -depth 8 txt:- |
    awk -F'[,:]' -v h="$HEIGHT" '
      NR > 1 { grey[$2] = ($0 ~ /#BEBEBE/) }
      END {
        y = h - 1
        while (y > h - 40 && !grey[y]) y--     # the bottom border
        if (y <= h - 40) { print h; exit }
        y--
        while (y > h / 2 && !grey[y]) y--      # the top border
        print (y > h / 2 ? y : h)
      }'
}

# wait_for_canvas: waits up to 30 s (scaled) for the first frames (the window stays
# black until the canvas is drawn, slow on a loaded machine); reports through
# the caller's fail function.
wait_for_canvas() {
  for _ in $(tries 60); do
    shot
    [ "$(lum $((WIDTH / 2 + 37)) $((HEIGHT / 2 + 23)))" -ge 120 ] && return 0
    sleep 0.5
  done
  fail "the canvas is still dark"
}

# arm_tool <y>: clicks the toolbar button centred at window point (26, y),
# one of the "Add" group's creation buttons, until it shows armed (dark); a
# click the GUI missed on a loaded machine is repeated after two seconds
# without the armed look (scaled).
arm_tool() {
  local y="$1" _ __
  for _ in 1 2 3 4 5; do
    click_at 26 "$y"
    # Off the buttons, so no tooltip covers what follows.
    xdotool mousemove --window "$WID" 26 440
    for __ in $(tries 5); do
      sleep 0.4
      shot
      [ "$(lum 10 $((y - 16)))" -lt 100 ] && return 0
    done
  done
  fail "the toolbar button at y $y did not arm"
}
# arm_pen: "Create Bezier", the top button of the "Add" group.
arm_pen() { arm_tool 492; }
# pen_triangle <x> <y>: with "Create Bezier", a closed triangle from window
# point (x, y): corners 150 points right and (75, 130) down from it, then a
# click on the first corner to close the path.
pen_triangle() {
  arm_pen
  click_at "$1" "$2"
  click_at $(($1 + 150)) "$2"
  click_at $(($1 + 75)) $(($2 + 130))
  click_at "$1" "$2"
}

# draw_triangle: the pen triangle at window point (560, 280) (set as $AX,
# $AY), the pointer then moved off it to (760, 650) so that no hover mark
# lies over the drawing.
draw_triangle() {
  AX=560
  AY=280
  pen_triangle "$AX" "$AY"
  xdotool mousemove --window "$WID" 760 650
}

# hold_ctrl_key <key>: Ctrl+<key> with the focus on the window, Control held
# across frames as a hand does.
hold_ctrl_key() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.5
  xdotool keydown ctrl
  sleep 0.3
  xdotool key "$1"
  sleep 0.3
  xdotool keyup ctrl
}

# save_until <command...>: Ctrl+S until the command succeeds (polled for
# three seconds, scaled, after each try); tried again while the keys may have come
# before the focus. Fails (status 1) after five tries.
save_until() {
  local _ __
  for _ in 1 2 3 4 5; do
    hold_ctrl_key s
    for __ in $(tries 30); do
      "$@" && return 0
      sleep 0.1
    done
  done
  return 1
}

# save_until_written <file>: Ctrl+S until <file> exists and is not empty.
# Reports through the caller's fail function.
save_until_written() {
  save_until test -s "$1" || fail "Ctrl+S wrote no file"
}

# file_differs <file> <copy>: true while <file> is not the same as <copy>.
file_differs() { ! cmp -s "$1" "$2"; }

# editor_window_id: the id of the editor's ($APID) mapped window, waiting up
# to 60 s (scaled). xdotool gives up on an X error when a window it is looking at
# goes away (the toolkit's short-lived helper windows at start-up), so the
# search is repeated rather than run once with --sync.
editor_window_id() {
  local _ id
  for _ in $(tries 120); do
    id="$(xdotool search --onlyvisible --pid "$APID" 2>/dev/null | head -n1)" || true
    if [ -n "$id" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1; then
      echo "$id"
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# dialog_buttons: finds the dialog centred on the editor's window in
# $WORK/shot.png (a panel in the theme's window colour around the window's
# centre; the toolbar and side panel, dimmed behind it, stay out of it) and
# prints the screen points of its buttons' centres, left to right, one
# "x y" a line. Fails when no dialog with at least two buttons is shown.
dialog_buttons() {
  "$PY" "$(dirname "${BASH_SOURCE[0]}")/dialog_panel.py" buttons "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
}

# wait_for_buttons <n> <finder...>: waits up to a minute (scaled) for the finder (a
# command that reads a fresh screenshot and prints button centres, "x y" a
# line) to print n of them at the same places twice running, and sets
# BUTTONS to them: a dialog that has just opened may still grow to its
# contents and centre again in its next frames.
wait_for_buttons() {
  local want="$1" last="" _
  shift
  for _ in $(tries 120); do
    if BUTTONS="$("$@")" && [ "$(printf '%s\n' "$BUTTONS" | wc -l)" = "$want" ]; then
      [ "$BUTTONS" = "$last" ] && return 0
      last="$BUTTONS"
      sleep 0.2
      continue
    fi
    last=""
    sleep 0.5
  done
  return 1
}

# wait_for_dialog <buttons>: waits up to a minute (scaled) for a dialog with that many
# buttons and sets BUTTONS to their centres ("x y" a line).
shown_dialog_buttons() { shot && dialog_buttons; }
wait_for_dialog() { wait_for_buttons "$1" shown_dialog_buttons; }

# wait_until_no_dialog <what>: waits up to a minute (scaled) for no dialog with
# buttons to show; reports "<what> did not close" through the caller's fail
# function.
wait_until_no_dialog() {
  local _
  for _ in $(tries 120); do
    shot
    dialog_buttons >/dev/null || return 0
    sleep 0.5
  done
  fail "$1 did not close"
}

# press_button <n>: presses the n-th button (from 1) of the dialog last found.
press_button() {
  local bx by
  read -r bx by <<<"$(printf '%s\n' "$BUTTONS" | sed -n "${1}p")"
  xdotool mousemove "$bx" "$by"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
}

# expect_exit_status <status> <seconds>: waits up to that long (scaled) for the editor
# ($APID) to end and checks its exit status; reports through the caller's
# fail function.
expect_exit_status() {
  local want="$1" bound="$2" _ status
  for _ in $(tries $((bound * 10))); do
    kill -0 "$APID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$APID" 2>/dev/null; then
    describe_running_editor
    fail "the process did not end within $(scaled "$bound") s"
  fi
  set +e
  wait "$APID"
  status=$?
  set -e
  APID=""
  [ "$status" = "$want" ] || fail "exit status $status, not $want"
}

# recovery_copies: the recovery copies in the editor's per-user folder.
recovery_copies() { ls "$APPDATA/tolvane/recovery/"recovery-*.tlvds 2>/dev/null || true; }

# window_sum: a checksum of the editor window's pixels.
window_sum() { import -window "$WID" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

# settle_window: waits up to $SETTLE_LIMIT seconds (20, scaled) for the window to stop
# changing (two looks $SETTLE_GAP seconds (0.25) apart alike), so that a
# change seen later is the next input's. A large design draws slowly: its
# test raises both.
settle_window() {
  local gap="${SETTLE_GAP:-0.25}" a b _
  a="$(window_sum)"
  for _ in $(tries "$(awk -v l="${SETTLE_LIMIT:-20}" -v g="$gap" 'BEGIN { print int(l / g) }')"); do
    sleep "$gap"
    b="$(window_sum)"
    [ "$a" = "$b" ] && return 0
    a="$b"
  done
}

# key_step <keys> <what>: once the window is still, the keys (an xdotool key
# name; "ctrl+<key>" holds Ctrl until the change shows, as a hand holds it),
# then up to $STEP_LIMIT seconds (30, scaled) for the window to change; a step that
# changes nothing fails through the caller's fail function.
key_step() {
  local before after _
  settle_window
  before="$(window_sum)"
  xdotool windowfocus "$WID" 2>/dev/null || true
  case "$1" in
    ctrl+*)
      xdotool keydown ctrl
      sleep 0.1
      xdotool key "${1#ctrl+}"
      ;;
    *) xdotool key "$1" ;;
  esac
  for _ in $(tries $((${STEP_LIMIT:-30} * 5))); do
    [ "$(window_sum)" != "$before" ] && break
    sleep 0.2
  done
  after="$(window_sum)"
  case "$1" in ctrl+*) xdotool keyup ctrl ;; esac
  [ "$after" != "$before" ] || fail "$2 changed nothing in the window"
}

# wait_for_shot <what failed> <command...>: takes a screenshot every half
# second, up to a minute (scaled), until the command succeeds; reports through the
# caller's fail function.
wait_for_shot() {
  local what="$1" _
  shift
  for _ in $(tries 120); do
    shot
    "$@" && return 0
    sleep 0.5
  done
  fail "$what"
}

# design_box_changed <picture>: the count of pixels that differ between the
# picture and the latest screenshot in the 240 x 240 box around the window's
# centre, where the design lies.
design_box_changed() {
  local box="240x240+$((X + WIDTH / 2 - 120))+$((Y + HEIGHT / 2 - 120))"
  convert "$1" -crop "$box" +repage "$WORK/box_a.png"
  convert "$WORK/shot.png" -crop "$box" +repage "$WORK/box_b.png"
  compare -metric AE -fuzz 8% "$WORK/box_a.png" "$WORK/box_b.png" null: 2>&1 | cut -d' ' -f1 || true
}

# wait_for_design_change <picture>: waits up to five seconds (scaled) for the design's
# box to change from the picture.
wait_for_design_change() {
  local _
  for _ in $(tries 20); do
    sleep 0.25
    shot
    [ "$(design_box_changed "$1")" -gt 100 ] && return 0
  done
  return 1
}

# move_design: selects everything (Ctrl+A: the selection box appears) and
# moves it by 1 mm (the right arrow, held across frames as a hand does: the
# design moves on the screen), so there is unsaved work. Tried again when a
# step shows nothing (the keys may have come before the focus); reports
# through the caller's fail function.
move_design() {
  local _
  for _ in 1 2 3 4 5; do
    xdotool windowfocus "$WID" 2>/dev/null || true
    sleep 0.5
    shot
    cp "$WORK/shot.png" "$WORK/plain.png"
    xdotool keydown ctrl
    sleep 0.2
    xdotool key a
    sleep 0.2
    xdotool keyup ctrl
    wait_for_design_change "$WORK/plain.png" || continue
    sleep 0.5
    shot
    cp "$WORK/shot.png" "$WORK/selected.png"
    xdotool keydown Right
    sleep 0.2
    xdotool keyup Right
    wait_for_design_change "$WORK/selected.png" && return 0
  done
  fail "the design did not move"
}

# click_until <x> <y> <command...>: clicks the window point, then takes a
# screenshot every half second, up to 20 seconds (scaled), until the command
# succeeds; a click the GUI missed on a loaded machine is repeated (three
# at the most, status 1 after them).
click_until() {
  local x="$1" y="$2" _ __
  shift 2
  for _ in 1 2 3; do
    click_at "$x" "$y"
    for __ in $(tries 40); do
      shot
      "$@" && return 0
      sleep 0.5
    done
  done
  return 1
}

# menu_entry_until <menu x> <menu y> <entry x> <entry y> <command...>: opens
# the menu at the first window point and clicks its entry at the second,
# then as click_until; Escape closes what a missed click left open before
# the next try (three at the most, status 1 after them).
menu_entry_until() {
  local mx="$1" my="$2" ex="$3" ey="$4" _ __
  shift 4
  for _ in 1 2 3; do
    click_at "$mx" "$my"
    click_at "$ex" "$ey"
    for __ in $(tries 40); do
      shot
      "$@" && return 0
      sleep 0.5
    done
    xdotool key Escape
  done
  return 1
}

# select_generated_object <row x> <row y> <button x> <button y>: clicks the
# first row of the Stitches list until the Object section shows its
# generator button (a card-coloured button where "Nothing selected." stood,
# read 100 points right of the button's given point); status 1 when five
# clicks showed none.
select_generated_object() {
  local _ __
  for _ in 1 2 3 4 5; do
    click_at "$1" "$2"
    for __ in $(tries 10); do
      shot
      [ "$(convert "$WORK/shot.png" -crop "1x1+$((X + $3 + 100))+$((Y + $4))" -depth 8 \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:)" = "245,239,230" ] && return 0
      sleep 0.3
    done
  done
  return 1
}

# export_dst <path>: File ▸ Export ▸ DST… answered with <path> (through the
# stand-in of use_dialog_answers): "File" at the left of the bar, "Export"
# the tenth row of its menu, "DST…" the second row of the submenu beside it.
# Tried again while a click may have been missed on a loaded machine.
# Reports through the caller's fail function when no file was written.
export_dst() {
  local _ __
  printf '%s\n' "$1" >"$ANSWER"
  for _ in 1 2 3; do
    click_at 20 10
    click_at 60 183
    click_at 282 199
    for __ in $(tries 300); do
      [ -s "$1" ] && break
      sleep 0.1
    done
    [ -s "$1" ] && return 0
    xdotool key Escape
  done
  fail "File ▸ Export ▸ DST… wrote no file"
}

# save_as_keys: Ctrl+Shift+S to the editor's window ($WID), the keys held
# long enough for a loaded machine to see them together.
save_as_keys() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  xdotool keydown ctrl shift
  sleep 0.2
  xdotool key s
  sleep 0.2
  xdotool keyup ctrl shift
}
