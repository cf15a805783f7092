#!/usr/bin/env bash
# The in-app update in the real editor under a virtual X server, against a
# local HTTPS server with a test CA: a stub release signed by minisign with a
# test key, published as 1.6.0. With unsaved work (a design opened and
# moved), Help ▸ "Check for Updates…" opens the update dialog; "Download and
# install" asks about the unsaved work; "Install without saving" downloads,
# verifies and starts the stub, which records its arguments (exactly its own
# path, in a temporary folder whose name holds ', $ and `), and the editor
# ends with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
require_tools minisign openssl
use_refusing_dialogs
SERVER_PID=""
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; [ -n "$APID" ] && kill "$APID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT

# The release: a stub that records its argument count and its own path.
SITE="$WORK/site"
mkdir -p "$SITE"
cat >"$SITE/stub.AppImage" <<'STUB'
#!/bin/sh
printf '%s\n' "$#" "$0" >"$STUB_OUT.tmp" && mv "$STUB_OUT.tmp" "$STUB_OUT"
STUB
minisign -G -W -p "$WORK/test.pub" -s "$WORK/test.key" -f >/dev/null
minisign -S -s "$WORK/test.key" -m "$SITE/stub.AppImage" -x "$WORK/stub.minisig" \
  -t "version:1.6.0 file:stub.AppImage" </dev/null >/dev/null

/usr/bin/python3 "$SRC/tests/support/https_test_server.py" "$SITE" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 600); do
  [ -s "$SITE/port" ] && break
  sleep 0.1
done
[ -s "$SITE/port" ] || { cat "$WORK/server.log"; fail "the test server did not start"; }
PORT="$(cat "$SITE/port")"

export TOLVANE_UPDATE_MANIFEST="https://localhost:$PORT/file/latest.json"
export TOLVANE_UPDATE_TEST_CA="$SITE/ca.pem"
TOLVANE_UPDATE_TEST_PUBLIC_KEY="$(base64 -w0 "$WORK/test.pub")"
export TOLVANE_UPDATE_TEST_PUBLIC_KEY
export TMPDIR="$WORK/it's \$HOME \`id\` tmp"
mkdir -p "$TMPDIR"
export STUB_OUT="$WORK/stub-args"

mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"

# The launch check finds no manifest yet (404) and stays quiet; the
# release is published once that check has been answered (a request made
# while a check runs joins it and would show its 404) and the design has
# been moved.
start_editor "$DESIGN"
for _ in $(seq 1200); do
  grep -qx "/file/latest.json" "$SITE/requests.log" 2>/dev/null && break
  sleep 0.1
done
grep -qx "/file/latest.json" "$SITE/requests.log" 2>/dev/null || fail "the launch check asked nothing of the server"
move_design
printf '{"version":"1.6.0","platforms":{"linux-x86_64":{"url":"https://localhost:%s/file/stub.AppImage","signature":"%s","format":"appimage"}}}' \
  "$PORT" "$(base64 -w0 "$WORK/stub.minisig")" >"$SITE/latest.json"
# Help ▸ "Check for Updates…".
HELP_X=295; HELP_Y=9
CHECK_X=330; CHECK_Y=87
click_at "$HELP_X" "$HELP_Y"
click_at "$CHECK_X" "$CHECK_Y"
wait_for_dialog 2 || fail "no update dialog with two buttons appeared"
# "Download and install", pressed again while the offer stays (a press in
# the dialog's first frames may go to the window beneath it).
asked=""
for _ in 1 2 3 4 5; do
  press_button 1
  # Off the buttons: a hovered button is drawn differently.
  xdotool mousemove --window "$WID" 5 300
  for _ in $(seq 40); do
    sleep 0.25
    shot
    if BUTTONS="$(dialog_buttons)" && [ "$(printf '%s\n' "$BUTTONS" | wc -l)" = 3 ]; then asked=1; break; fi
  done
  [ -n "$asked" ] && break
  wait_for_dialog 2 || break
done
[ -n "$asked" ] || fail "Download and install did not ask about the unsaved work"
press_button 2
expect_exit_status 0 120
for _ in $(seq 600); do
  [ -s "$STUB_OUT" ] && break
  sleep 0.1
done
[ -s "$STUB_OUT" ] || fail "the installer stub did not run"
mapfile -t ARGS <"$STUB_OUT"
[ "${ARGS[0]}" = "0" ] || fail "the stub got ${ARGS[0]} arguments"
case "${ARGS[1]}" in
  "$TMPDIR"/tolvane-update-*/Tolvane-1.6.0.AppImage) ;;
  *) fail "the stub ran as ${ARGS[1]}" ;;
esac
[ "$(stat -c %a "${ARGS[1]}")" = 700 ] || fail "the installer is not owner-only"
[ "$(stat -c %a "$(dirname "${ARGS[1]}")")" = 700 ] || fail "the installer's folder is not owner-only"
cmp -s "${ARGS[1]}" "$SITE/stub.AppImage" || fail "the written installer differs from the release"
echo "ok: the signed stub ran with exactly its path and the editor ended with status 0"
