#!/usr/bin/env bash
# The satin conversion window tests: a bar imported through File ▸ Import
# SVG is converted through "Convert fill to satin column" and saved; a Y is
# cut into three sections with the knife and converted into three columns
# sewn in the order of the window's badges.
# $1 = the tolvane binary (the test programs live in the same build tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
source "$(dirname "$0")/lib/virtual_display.sh"
run_display_tests 1600x1000x24 app/assembly/satin_modal_window app/assembly/satin_sections_window
