#!/usr/bin/env bash
# Runs the several-formats dialog's window test under a virtual X server with
# software OpenGL. $1 = the tolvane binary (the test program lives in the
# same build tree), $2 = the source folder.
set -euo pipefail
BUILD="$(cd "$(dirname "$1")/.." && pwd)"
TEST="$BUILD/tests/test_app_bulk_export_window"
[ -x "$TEST" ] || { echo "missing $TEST"; exit 1; }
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

"$TEST" | tee "$WORK/out.log"
if grep -q '^\[  SKIPPED \]' "$WORK/out.log"; then
  echo "FAIL: the test skipped under the virtual display"
  exit 1
fi
