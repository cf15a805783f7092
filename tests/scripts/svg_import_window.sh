#!/usr/bin/env bash
# The SVG import's window test: an imported drawing is stitched on the canvas.
# $1 = the tolvane binary (the test programs live in the same build tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
source "$(dirname "$0")/lib/virtual_display.sh"
run_display_tests 1600x1000x24 app/assembly/svg_import_window
