#!/usr/bin/env bash
# Runs the renderer's pixel tests (test_render_gl) under a virtual X server
# with software OpenGL. $1 = the tolvane binary (the test program lives in
# the same build tree), $2 = the source folder.
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
TEST="$BUILD/tests/test_render_gl"
[ -x "$TEST" ] || { echo "missing $TEST"; exit 1; }
source "$(dirname "$0")/lib/virtual_display.sh"

WORK="$(mktemp -d)"
XPID=""
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_virtual_display "$WORK" 640x480x24
export LIBGL_ALWAYS_SOFTWARE=1

# Every test must run: a skip here means the display was not usable.
"$TEST" | tee "$WORK/out.log"
if grep -q '^\[  SKIPPED \]' "$WORK/out.log"; then
  echo "FAIL: tests skipped under the virtual display"
  exit 1
fi
