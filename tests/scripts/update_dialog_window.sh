#!/usr/bin/env bash
# The update dialog's answers about unsaved work in the real editor under a
# virtual X server, against a local HTTPS server publishing a signed stub
# release as 1.6.0 (tests/scripts/lib/update_release.sh).
# - "Save and install": with a design opened and moved, Help ▸ "Check for
#   Updates…", "Download and install", "Save and install": the moved design
#   is written to its file, then the stub runs with exactly its own path and
#   the editor ends with status 0.
# - "Update installed": in a build whose started installer leaves the editor
#   running (the test builds' TOLVANE_UPDATE_TEST_KEEP_RUNNING), moving the
#   design again and "Install without saving" run the stub and show "Update
#   installed" with "Quit Tolvane" and "Later". "Quit Tolvane" goes through
#   the window's close request, so the unsaved move is asked about ("Quit
#   Tolvane" dialog: "Save", "Don't save", "Cancel"); "Don't save" ends the
#   editor with status 0 and the file keeps the first save.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/update_release.sh"
prepare_editor_run
# The design has a path: no file dialog is expected.
use_refusing_dialogs
serve_release

mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"
cp "$DESIGN" "$WORK/original.tlvds"

# moved_by <before> <after> <mm>: the first point of the design moved right
# by that many millimetres between the two files.
moved_by() {
  "$PY" - "$@" <<'PYEOF'
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
want = float(sys.argv[3])
a, b = before["objects"][0]["segments"][0]["p0"], after["objects"][0]["segments"][0]["p0"]
dx, dy = b[0] - a[0], b[1] - a[1]
assert abs(dy) < 1e-4 and abs(dx - want) < 1e-3, f"moved by {dx}, {dy}"
PYEOF
}

# --- "Save and install"
# The launch check finds no manifest yet (404) and stays quiet; the release
# is published once that check has been answered and the design moved.
start_editor_checked "$DESIGN"
move_design
publish_release 1.6.0
open_update_dialog
press_until 1 buttons_shown 3 || fail "Download and install did not ask about the unsaved work"
# "Save and install", "Install without saving", "Cancel".
press_until 1 editor_ended || fail "Save and install did not end the editor"
expect_exit_status 0 10
wait_for_stub
moved_by "$WORK/original.tlvds" "$DESIGN" 1 || fail "Save and install did not write the moved design"
echo "ok: Save and install saved the moved design, ran the stub with exactly its path and ended with 0"

# --- "Update installed" and "Quit Tolvane"
rm -f "$STUB_OUT" "$SITE/latest.json"
cp "$DESIGN" "$WORK/saved.tlvds"
export TOLVANE_UPDATE_TEST_KEEP_RUNNING=1
start_editor_checked "$DESIGN"
move_design
publish_release 1.6.0
open_update_dialog
press_until 1 buttons_shown 3 || fail "Download and install did not ask about the unsaved work"
# installed_shown: the stub ran and the dialog shows "Quit Tolvane" and
# "Later", side by side (the offer's two buttons have the link between).
installed_shown() {
  [ -s "$STUB_OUT" ] && buttons_shown 2 || return 1
  local x1 x2
  x1="$(printf '%s\n' "$BUTTONS" | sed -n 1p | cut -d' ' -f1)"
  x2="$(printf '%s\n' "$BUTTONS" | sed -n 2p | cut -d' ' -f1)"
  [ $((x2 - x1)) -lt 150 ]
}
press_until 2 installed_shown || fail "Install without saving showed no Update installed view"
wait_for_stub
kill -0 "$APID" 2>/dev/null || fail "the editor ended though its installer leaves it running"
# "Quit Tolvane": the quit question about the unsaved move.
press_until 1 buttons_shown 3 || fail "Quit Tolvane did not ask about the unsaved work"
kill -0 "$APID" 2>/dev/null || fail "the editor ended before the unsaved work was answered"
# "Save", "Don't save", "Cancel".
press_until 2 editor_ended || fail "Don't save did not end the editor"
expect_exit_status 0 10
cmp -s "$DESIGN" "$WORK/saved.tlvds" || fail "Don't save changed the design's file"
echo "ok: Update installed's Quit Tolvane asked about the unsaved work; Don't save ended the editor with 0"
