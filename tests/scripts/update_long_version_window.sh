#!/usr/bin/env bash
# A release whose version runs to 15,000 characters, in the real editor
# under a virtual X server, against a local HTTPS server
# (tests/scripts/lib/update_release.sh):
# - the launch check offers it, and the update dialog stays inside the
#   window: the version wraps within the dialog's width (and scrolls within
#   a few lines), so the panel keeps its usual width, lies wholly inside the
#   window and shows its two buttons;
# - Escape closes the dialog and a close request ends the editor with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/update_release.sh"
prepare_editor_run
use_refusing_dialogs
serve_release
LONG="1.6.0-$(printf 'a%.0s' $(seq 14994))"
[ "${#LONG}" = 15000 ] || fail "the test version has ${#LONG} characters"
printf '{"version":"%s","platforms":{"linux-x86_64":{"url":"https://localhost:%s/file/stub.AppImage","signature":"%s","format":"appimage"}}}' \
  "$LONG" "$PORT" "$(base64 -w0 "$WORK/stub.minisig")" >"$SITE/latest.json"

panel_box() { "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT"; }
panel_shown() { panel_box >/dev/null; }

start_editor
wait_for_dialog 2 || fail "the launch check did not offer the release with the long version"
shot
BOX="$(panel_box)" || fail "no dialog panel in the window"
read -r L T R B <<<"$BOX"
[ "$L" -gt 0 ] && [ "$T" -gt 0 ] && [ "$R" -lt "$((WIDTH - 1))" ] && [ "$B" -lt "$((HEIGHT - 1))" ] ||
  fail "the update dialog ($BOX) reaches the window's edge (${WIDTH}x${HEIGHT})"
[ $((R - L)) -lt 560 ] || fail "the update dialog is $((R - L)) points wide"
buttons_shown 2 || fail "the dialog does not show its two buttons"
echo "ok: the 15,000-character version wraps inside the dialog ($BOX in ${WIDTH}x${HEIGHT})"

xdotool mousemove --window "$WID" 5 300
escape_until_gone panel_shown || fail "Escape did not close the update dialog"
request_close "$WID"
expect_exit_zero
echo "ok: Escape closed the dialog; the editor ended with 0"
