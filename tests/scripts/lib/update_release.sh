# Sourced by the window scripts of the in-app update, after
# virtual_display.sh and prepare_editor_run: a local HTTPS server with a test
# CA that publishes a stub release signed by minisign with a test key, and
# the steps that drive the update dialog.

# serve_release [size]: the release is a stub that records its argument
# count and its own path in $STUB_OUT, padded with comment lines to at least
# <size> bytes (default none), signed for 1.6.0 ("version:1.6.0
# file:stub.AppImage") with a fresh test key. Starts the server
# ($SERVER_PID; its folder $SITE, its port $PORT) and points the editor at
# it: the manifest address $MANIFEST_ROUTE (default /file/latest.json), the
# test CA and key, and a temporary folder ($TMPDIR) whose name holds ', $
# and `. On exit the server goes too.
serve_release() {
  local size="${1:-0}" tool
  for tool in minisign openssl; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
  done
  SERVER_PID=""
  trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; [ -n "$APID" ] && kill "$APID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$WORK"' EXIT
  SITE="$WORK/site"
  mkdir -p "$SITE"
  cat >"$SITE/stub.AppImage" <<'STUB'
#!/bin/sh
printf '%s\n' "$#" "$0" >"$STUB_OUT.tmp" && mv "$STUB_OUT.tmp" "$STUB_OUT"
exit 0
STUB
  if [ "$size" -gt 0 ]; then
    "$PY" - "$SITE/stub.AppImage" "$size" <<'PYEOF'
import sys
path, size = sys.argv[1], int(sys.argv[2])
with open(path, "ab") as f:
    line = b"#" + b"." * 62 + b"\n"
    f.write(line * (size // len(line) + 1))
PYEOF
  fi
  minisign -G -W -p "$WORK/test.pub" -s "$WORK/test.key" -f >/dev/null
  minisign -S -s "$WORK/test.key" -m "$SITE/stub.AppImage" -x "$WORK/stub.minisig" \
    -t "version:1.6.0 file:stub.AppImage" </dev/null >/dev/null

  /usr/bin/python3 "$SRC/tests/support/https_test_server.py" "$SITE" >"$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  local _
  for _ in $(tries 600); do
    [ -s "$SITE/port" ] && break
    sleep 0.1
  done
  [ -s "$SITE/port" ] || { cat "$WORK/server.log"; fail "the test server did not start"; }
  PORT="$(cat "$SITE/port")"

  export TOLVANE_UPDATE_MANIFEST="https://localhost:$PORT${MANIFEST_ROUTE:-/file/latest.json}"
  export TOLVANE_UPDATE_TEST_CA="$SITE/ca.pem"
  TOLVANE_UPDATE_TEST_PUBLIC_KEY="$(base64 -w0 "$WORK/test.pub")"
  export TOLVANE_UPDATE_TEST_PUBLIC_KEY
  export TMPDIR="$WORK/it's \$HOME \`id\` tmp"
  mkdir -p "$TMPDIR"
  export STUB_OUT="$WORK/stub-args"
}

# publish_release <version> [route]: the manifest offers the stub as
# <version> for this platform, downloaded through <route> of the server
# (default file: served whole).
publish_release() {
  printf '{"version":"%s","platforms":{"linux-x86_64":{"url":"https://localhost:%s/%s/stub.AppImage","signature":"%s","format":"appimage"}}}' \
    "$1" "$PORT" "${2:-file}" "$(base64 -w0 "$WORK/stub.minisig")" >"$SITE/latest.json.tmp"
  mv "$SITE/latest.json.tmp" "$SITE/latest.json"
}

# installers_on_disk: the private installer folders in $TMPDIR, one a line.
installers_on_disk() { find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'tolvane-update-*' 2>/dev/null || true; }

# The Help menu ("Help" at the right end of the menus) and its entry "Check
# for Updates…".
HELP_X=295; HELP_Y=9
CHECK_X=330; CHECK_Y=87

# buttons_shown <n>: the latest screenshot shows a dialog with n buttons;
# sets BUTTONS.
buttons_shown() { BUTTONS="$(dialog_buttons)" && [ "$(printf '%s\n' "$BUTTONS" | wc -l)" = "$1" ]; }

# open_update_dialog: Help ▸ "Check for Updates…" until the update dialog
# shows its offer (two buttons: "Download and install", "Remind me later");
# sets BUTTONS. Reports through the caller's fail function.
offer_shown() { buttons_shown 2; }
open_update_dialog() {
  menu_entry_until "$HELP_X" "$HELP_Y" "$CHECK_X" "$CHECK_Y" offer_shown ||
    fail "Help ▸ Check for Updates… showed no update offer"
}

# press_until <button> <command...>: presses the button (from 1) of the
# dialog last found ($BUTTONS), then takes a screenshot every quarter second
# until the command succeeds, up to a minute (scaled, as every wait of
# virtual_display.sh). A press in a dialog's first
# frames may go to the window beneath it, or miss a button that moves as the
# dialog takes its new size: while a dialog with as many buttons still
# shows ten seconds (scaled) on, its button is pressed again (five presses at the
# most). Status 1 when the command never succeeded.
press_until() {
  local button="$1" target="$BUTTONS" count polls now _ limit again
  shift
  limit="$(scaled 240)"
  again="$(scaled 40)"
  count="$(printf '%s\n' "$BUTTONS" | wc -l)"
  for _ in 1 2 3 4 5; do
    BUTTONS="$target"
    press_button "$button"
    # Off the buttons: a hovered button is drawn differently.
    xdotool mousemove --window "$WID" 5 300
    for polls in $(seq "$limit"); do
      sleep 0.25
      shot
      "$@" && return 0
      if [ "$polls" -ge "$again" ] && now="$(dialog_buttons)" && [ "$(printf '%s\n' "$now" | wc -l)" = "$count" ]; then
        target="$now"
        break
      fi
    done
    [ "$polls" -lt "$limit" ] || return 1
  done
  return 1
}

# editor_ended: the editor's process ($APID) has ended.
editor_ended() { ! kill -0 "$APID" 2>/dev/null; }

# wait_for_stub: waits up to a minute for the stub's record and checks it:
# no arguments, and its own path is the installer written owner-only
# (0700, in an 0700 folder named tolvane-update-*) in $TMPDIR, the same
# bytes as the release. Sets INSTALLER to that path.
wait_for_stub() {
  local _
  for _ in $(tries 600); do
    [ -s "$STUB_OUT" ] && break
    sleep 0.1
  done
  [ -s "$STUB_OUT" ] || fail "the installer stub did not run"
  local args
  mapfile -t args <"$STUB_OUT"
  [ "${args[0]}" = "0" ] || fail "the stub got ${args[0]} arguments"
  case "${args[1]}" in
    "$TMPDIR"/tolvane-update-*/Tolvane-1.6.0.AppImage) ;;
    *) fail "the stub ran as ${args[1]}" ;;
  esac
  INSTALLER="${args[1]}"
  [ "$(stat -c %a "$INSTALLER")" = 700 ] || fail "the installer is not owner-only"
  [ "$(stat -c %a "$(dirname "$INSTALLER")")" = 700 ] || fail "the installer's folder is not owner-only"
  cmp -s "$INSTALLER" "$SITE/stub.AppImage" || fail "the written installer differs from the release"
}

# start_editor_checked [arguments]: start_editor, then waits up to two
# minutes for the server to have answered the launch check's request for the
# manifest. A check asked for while another runs joins it and shows its
# outcome, so a release published before the launch check has been answered
# could be shown as that check's 404 instead.
start_editor_checked() {
  local _
  : >"$SITE/requests.log"
  start_editor "$@"
  for _ in $(tries 1200); do
    grep -q "^${MANIFEST_ROUTE:-/file/latest.json}\$" "$SITE/requests.log" && return 0
    sleep 0.1
  done
  fail "the launch check asked nothing of the server"
}

# escape_key: Escape held across frames as a hand does.
escape_key() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.3
  xdotool keydown Escape
  sleep 0.3
  xdotool keyup Escape
}

# escape_until_gone <command...>: Escape, then a screenshot every half
# second until the command (a look at the latest screenshot for the dialog)
# fails, up to 20 s; pressed again while the key may have come before the
# focus (three presses at the most). Status 1 when the dialog stayed.
escape_until_gone() {
  local _ __
  for _ in 1 2 3; do
    escape_key
    for __ in $(tries 40); do
      shot
      "$@" || return 0
      sleep 0.5
    done
  done
  return 1
}
