#!/usr/bin/env bash
# Opens a small design in the real editor under a virtual X server: one
# zigzag with a needle pattern on a closed path whose corners leave rows
# without a sample (tests/fixtures/hostile/zigzag-pattern-corner.tlvds):
#   - the design is shown: the box round the window's centre, where the
#     design lies, differs from the same design with its object hidden;
#   - a close request ends the process with status 0, with no sanitizer
#     report in its output and no crash report in the per-user folder.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs
DESIGN="$WORK/zigzag-pattern-corner.tlvds"
HIDDEN="$WORK/hidden.tlvds"
cp "$SRC/tests/fixtures/hostile/zigzag-pattern-corner.tlvds" "$DESIGN"
"$PY" - "$DESIGN" "$HIDDEN" <<'PYEOF'
import json, sys
doc = json.load(open(sys.argv[1]))
for o in doc["objects"]:
    o["visible"] = False
json.dump(doc, open(sys.argv[2], "w"))
PYEOF

no_reports() {
  if grep -qE "AddressSanitizer|runtime error|LeakSanitizer" "$WORK/app.log"; then fail "a sanitizer report was printed"; fi
  if ls "$APPDATA/tolvane/crash/"crash-*.log >/dev/null 2>&1; then fail "a crash report was written"; fi
}

# The baseline: the design with its object hidden, once the canvas shows.
launch_editor "$HIDDEN"
wait_for_canvas
settle_window
shot
cp "$WORK/shot.png" "$WORK/hidden.png"
request_close "$WID"
expect_exit_zero
no_reports

launch_editor "$DESIGN"
wait_for_canvas
# Stitching runs after the first frames: the box changes once it is shown.
wait_for_shot "the zigzag was not shown" eval '[ "$(design_box_changed "$WORK/hidden.png")" -gt 200 ]'
echo "changed pixels: $(design_box_changed "$WORK/hidden.png")"
request_close "$WID"
expect_exit_zero
no_reports
echo "PASS"
