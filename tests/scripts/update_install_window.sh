#!/usr/bin/env bash
# The in-app update in the real editor under a virtual X server, against a
# local HTTPS server with a test CA: a stub release signed by minisign with a
# test key, published as 1.6.0 (tests/scripts/lib/update_release.sh). With
# unsaved work (a design opened and moved), Help ▸ "Check for Updates…"
# opens the update dialog; "Download and install" asks about the unsaved
# work; "Install without saving" downloads, verifies and starts the stub,
# which records its arguments (exactly its own path, in a temporary folder
# whose name holds ', $ and `), and the editor ends with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/update_release.sh"
prepare_editor_run
use_refusing_dialogs
serve_release

mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"

# The launch check finds no manifest yet (404) and stays quiet; the release
# is published once that check has been answered and the design moved.
start_editor_checked "$DESIGN"
move_design
publish_release 1.6.0
open_update_dialog
press_until 1 buttons_shown 3 || fail "Download and install did not ask about the unsaved work"
# "Save and install", "Install without saving", "Cancel".
press_until 2 editor_ended || fail "Install without saving did not end the editor"
expect_exit_status 0 10
wait_for_stub
cmp -s "$DESIGN" "$SRC/tests/scripts/fixtures/rose.tlvds" || fail "Install without saving wrote the design"
echo "ok: the signed stub ran with exactly its path and the editor ended with status 0"
