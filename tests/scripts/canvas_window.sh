#!/usr/bin/env bash
# The canvas pixel tests: the real application's window (hoop, grid, wheel
# zoom, idle pacing) and the line renderer's textured lines.
# $1 = the tolvane binary (the test programs live in the same build tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
source "$(dirname "$0")/lib/virtual_display.sh"
run_display_tests 1600x1000x24 app/drawing/canvas_window app/shell/lines
