#!/usr/bin/env bash
# The editor started where no display answers (DISPLAY names a display no
# server holds, no Wayland socket): it must not run on unseen with its window
# nowhere, but end by itself, not with status 0, and say why.
# $1 = the tolvane binary.
set -euo pipefail
BIN="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/appdata/tolvane"
printf '{\n  "version": 1,\n  "accepted_at": 0\n}' >"$WORK/appdata/tolvane/terms.json"
# A display number whose socket does not exist.
n=900
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
status=0
env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER DISPLAY=":$n" APPDATA="$WORK/appdata" \
  ASAN_OPTIONS=detect_leaks=0 timeout 120 "$BIN" >"$WORK/out.log" 2>&1 || status=$?
cat "$WORK/out.log"
[ "$status" != 124 ] || { echo "FAIL: the editor was still running 120 s after starting without a display"; exit 1; }
[ "$status" != 0 ] || { echo "FAIL: the editor ended with status 0 without a display"; exit 1; }
grep -q "no display could be reached" "$WORK/out.log" || { echo "FAIL: the editor did not say why it ended"; exit 1; }
echo "PASS: ended with status $status and said why"
