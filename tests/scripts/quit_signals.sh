#!/usr/bin/env bash
# Quitting the real editor under a virtual X server with software OpenGL:
# termination signals, the quit dialog and the recovery copy.
# - An editor that opened a design and moved it (Ctrl+A, right arrow) gets
#   SIGTERM: the quit dialog "Quit Tolvane" shows and the editor stays; a
#   second SIGTERM ends it with status 0, leaving a recovery copy of the
#   moved design.
# - The next start offers that copy; after Restore, a close request asks
#   again and "Don't save" ends the editor with status 0 and no recovery copy
#   left behind.
# - So the start after that asks nothing, and SIGTERM with no unsaved work
#   ends it at once with status 0; so does `timeout --preserve-status 10`.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"
# No file dialog is expected: the stand-in answers nothing.
use_refusing_dialogs

# Unsaved work and SIGTERM: the quit dialog, then a second SIGTERM ends it.
start_editor "$DESIGN"
move_design
kill -TERM "$APID"
wait_for_dialog 3 || fail "SIGTERM with unsaved work showed no quit dialog"
kill -0 "$APID" 2>/dev/null || fail "the editor ended on the first SIGTERM"
kill -TERM "$APID"
expect_exit_status 0 180
copy="$(recovery_copies)"
[ "$(printf '%s\n' "$copy" | grep -c .)" = 1 ] || fail "the second SIGTERM left no single recovery copy: '$copy'"
"$PY" - "$DESIGN" "$copy" <<'PYEOF' || fail "the recovery copy does not hold the moved design"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:])
a, b = before["objects"][0]["segments"][0]["p0"], after["objects"][0]["segments"][0]["p0"]
dx, dy = b[0] - a[0], b[1] - a[1]
assert abs(dy) < 1e-4 and dx > 0.999 and abs(dx - round(dx)) < 1e-3, f"moved by {dx}, {dy}"
PYEOF

# The next start offers it; Restore, then a close request and "Don't save".
start_editor
wait_for_dialog 2 || fail "the next start did not offer the copy the signal left"
press_button 1  # Restore
for _ in $(tries 60); do
  sleep 0.5
  shot
  dialog_buttons >/dev/null || break
done
dialog_buttons >/dev/null && fail "the recovery dialog is still shown after Restore"
request_close "$WID"
wait_for_dialog 3 || fail "closing the restored design showed no quit dialog"
press_button 2  # Don't save
expect_exit_status 0 180
[ -z "$(recovery_copies)" ] || fail "Don't save left a recovery copy: $(recovery_copies)"

# Nothing to recover now, and nothing unsaved: SIGTERM ends the editor.
start_editor
settle_window
for _ in 1 2 3; do
  shot
  dialog_buttons >/dev/null && fail "the start after Don't save shows a dialog"
  sleep 0.5
done
kill -TERM "$APID"
expect_exit_status 0 180

# timeout's SIGTERM after 10 s, kept as the exit status when it ends by it.
timeout --preserve-status 10 "$BIN" >"$WORK/app.log" 2>&1 &
APID=$!
expect_exit_status 0 190
echo "ok: SIGTERM asked, a second one kept the work; Don't save left no copy; idle editors end on SIGTERM with 0"
