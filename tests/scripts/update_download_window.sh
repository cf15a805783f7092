#!/usr/bin/env bash
# A download that cannot be closed, in the real editor under a virtual X
# server, against a local HTTPS server (tests/scripts/lib/update_release.sh)
# that publishes 1.6.0 with an 8 MB release trickled out and held short of
# its last byte until the test lets it go; one byte of the release is changed
# after signing.
# - The launch check finds the release and opens the update dialog by itself.
# - The design is unchanged since it was opened, so "Download and install"
#   starts the download at once: the dialog shows its progress and no
#   buttons.
# - Escape and a click on the dimmed backdrop are ignored while it runs: the
#   dialog stays and the progress keeps moving; nothing is on disk.
# - Once let go, the download ends, fails its signature check and is
#   discarded: the dialog shows the red failure line with "Try again", no
#   installer was written or started, and the editor runs on. Escape now
#   closes the dialog, and a close request ends the editor with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/update_release.sh"
prepare_editor_run
use_refusing_dialogs
serve_release 8000000
# One byte of the padding changed after signing.
printf 'x' | dd of="$SITE/stub.AppImage" bs=1 seek=200 conv=notrunc status=none
publish_release 1.6.0 gated

mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"

# panel_box: "left top right bottom" of the dialog panel in the latest
# screenshot, in window points; status 1 when none is shown.
panel_box() { "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT"; }
panel_shown() { panel_box >/dev/null; }
# panel_pixels <r,g,b> <fuzz %>: how many pixels of the dialog panel in the
# latest screenshot have that colour (0 when no panel is shown).
panel_pixels() {
  local box l t r b
  box="$(panel_box)" || { echo 0; return 0; }
  read -r l t r b <<<"$box"
  convert "$WORK/shot.png" -crop "$((r - l))x$((b - t))+$((X + l))+$((Y + t))" +repage \
    -fuzz "$2%" -fill black +opaque "rgb($1)" -fill white -opaque "rgb($1)" \
    -format '%[fx:int(mean*w*h+.5)]' info:
}
# progress_fill: the filled part of the dialog's progress bar (the theme's
# progress colour, 230, 179, 0), in pixels.
progress_fill() { panel_pixels 230,179,0 3; }
# progress_shown: the dialog shows a progress bar that has begun to fill
# (the busy view has no buttons; the bar's empty part, split by its text,
# looks like two of them to dialog_buttons).
progress_shown() { [ "$(progress_fill)" -gt 20 ]; }
# failure_shown: the dialog shows two buttons ("Try again", "Remind me
# later"), the red failure line (192, 48, 48) and no progress bar.
failure_shown() {
  buttons_shown 2 && [ "$(panel_pixels 192,48,48 12)" -gt 20 ] && [ "$(progress_fill)" = 0 ]
}
# after_two_frames <what> <input...>: sends the input, then waits up to a
# minute for the progress bar to grow twice, so that a frame begun after
# the input has been drawn; reports through fail when it stands still or
# the dialog goes.
after_two_frames() {
  local what="$1" before now _ seen=0
  shift
  shot
  before="$(progress_fill)"
  "$@"
  for _ in $(tries 120); do
    sleep 0.25
    shot
    panel_shown || fail "$what closed the dialog during the download"
    now="$(progress_fill)"
    if [ "$now" -gt "$before" ]; then
      seen=$((seen + 1))
      before="$now"
      [ "$seen" = 2 ] && return 0
    fi
  done
  fail "the download's progress stood still after $what"
}
backdrop_click() {
  xdotool mousemove --window "$WID" 120 300
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
}

start_editor "$DESIGN"
wait_for_dialog 2 || fail "the launch check did not offer the update"
press_until 1 progress_shown || fail "Download and install showed no progress"
for _ in $(tries 600); do
  [ -e "$SITE/gated-started" ] && break
  sleep 0.1
done
[ -e "$SITE/gated-started" ] || fail "the download did not start"

after_two_frames "Escape" escape_key
shot
progress_shown || fail "Escape closed the dialog during the download"
after_two_frames "a click on the backdrop" backdrop_click
shot
progress_shown || fail "a click on the backdrop closed the dialog during the download"
[ -z "$(installers_on_disk)" ] || fail "an installer is on disk during the download: $(installers_on_disk)"
echo "ok: Escape and a click on the backdrop left the download running"

touch "$SITE/gate-open"
wait_for_shot "the changed release did not end in the failure view" failure_shown
[ -z "$(installers_on_disk)" ] || fail "the discarded download left $(installers_on_disk)"
[ ! -e "$STUB_OUT" ] || fail "the changed release was started"
kill -0 "$APID" 2>/dev/null || fail "the editor ended after the failed install"
echo "ok: the changed release failed its signature check; nothing was written or started"

# Escape closes the dialog now that nothing runs (pressed again while the
# key may have come before the focus).
xdotool mousemove --window "$WID" 5 300
escape_until_gone panel_shown || fail "Escape did not close the dialog after the failed install"
request_close "$WID"
expect_exit_zero
echo "ok: Escape closed the dialog once the download had ended; the editor ended with 0"
