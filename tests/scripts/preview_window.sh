#!/usr/bin/env bash
# Runs the stitch preview pixel test under a virtual X server with
# software OpenGL: a design applied to the real application shows its
# stitches, and the simulation view cuts them off. $1 = the tolvane binary
# (the test program lives in the same build tree), $2 = the source folder.
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
TESTS=("$BUILD/tests/test_app_preview_window")
for t in "${TESTS[@]}"; do [ -x "$t" ] || { echo "missing $t"; exit 1; }; done
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
source "$(dirname "$0")/lib/virtual_display.sh"

WORK="$(mktemp -d)"
XPID=""
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_virtual_display "$WORK" 1600x1000x24
export LIBGL_ALWAYS_SOFTWARE=1
export APPDATA="$WORK/appdata"
export ASAN_OPTIONS="detect_leaks=0"

# Every test must run: a skip here means the display was not usable.
for t in "${TESTS[@]}"; do "$t" | tee -a "$WORK/out.log"; done
if grep -q '^\[  SKIPPED \]' "$WORK/out.log"; then
  echo "FAIL: tests skipped under the virtual display"
  exit 1
fi
