#!/usr/bin/env bash
# The stitch-out simulation window's test.
# $1 = the tolvane binary (the test programs live in the same build tree).
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
source "$(dirname "$0")/lib/virtual_display.sh"
run_display_tests 1600x1000x24 app/windows/simulate_modal_window
