#!/usr/bin/env bash
# The stitch preview pixel test: a design applied to the real application
# shows its stitches, and the simulation view cuts them off.
# $1 = the tolvane binary (the test programs live in the same build tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
source "$(dirname "$0")/lib/virtual_display.sh"
run_display_tests 1600x1000x24 app/drawing/preview_window
