#!/usr/bin/env bash
# Preferences naming a 50-byte run-length lighting map with a zero-length
# run (which once hung the editor before its first frame), with environment
# lighting on, in the real editor under a virtual X server:
#   - the editor draws its window (the canvas shows, frames are counted);
#   - the refusal is told: the message box (a zenity stand-in logs it) names
#     the file and why it is not used;
#   - the window stays responsive: moving the pointer draws more frames;
#   - a close request ends the process with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
MAP="$WORK/hdr_rle_zero_count_hang.hdr"
cp "$SRC/tests/fixtures/hostile/hdr_rle_zero_count_hang.hdr" "$MAP"
cat >"$APPDATA/tolvane/preferences.json" <<JEOF
{
  "prefs_version": 1,
  "lighting_enabled": true,
  "lighting_env_mode": true,
  "lighting_env_source": "$MAP"
}
JEOF
# The stand-in logs every message box it is asked to show.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/zenity.log"
exit 0
ZEOF
chmod +x "$WORK/bin/zenity"
export PATH="$WORK/bin:$PATH"
fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" "/tmp/$(basename "$0" .sh)_fail.png" 2>/dev/null || true
  cat "$WORK/app.log"
  [ -f "$WORK/zenity.log" ] && cat "$WORK/zenity.log"
  exit 1
}

start_editor

WANT="$MAP is not a lighting map the editor can use (the file is too small for the picture it declares)."
for _ in $(tries 60); do
  grep -qF -- "$WANT" "$WORK/zenity.log" 2>/dev/null && break
  sleep 0.5
done
grep -qF -- "--error --no-markup --title=Lighting map not used" "$WORK/zenity.log" 2>/dev/null ||
  fail "no box titled Lighting map not used"
grep -qF -- "$WANT" "$WORK/zenity.log" || fail "the refusal was not told"

# Still drawing after the box: pointer moves bring new frames.
frames_drawn
BEFORE="$FRAMES"
for k in $(tries 20); do
  xdotool mousemove --window "$WID" $((WIDTH / 3 + k % 7)) $((HEIGHT / 2))
  sleep 0.3
  frames_drawn
  [ "$FRAMES" -gt $((BEFORE + 1)) ] && break
done
[ "$FRAMES" -gt $((BEFORE + 1)) ] || fail "no frame drawn after the refusal ($BEFORE, then $FRAMES)"
# The box is told once, not every frame.
[ "$(grep -cF -- "$WANT" "$WORK/zenity.log")" = 1 ] || fail "the refusal was told more than once"

request_close "$WID"
expect_exit_zero
echo "refused lighting map window: ok"
