#!/usr/bin/env bash
# The renderer's and the GUI pass's pixel tests under a virtual X server.
# $1 = the tolvane binary (the test programs live in the same build tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
source "$(dirname "$0")/lib/virtual_display.sh"
run_display_tests 640x480x24 engine/render_gl app/shell/gui
