#!/usr/bin/env bash
# The in-app update where the temporary folder is mounted without execute
# rights, in the real editor under a virtual X server, against a local HTTPS
# server publishing a signed stub release as 1.6.0
# (tests/scripts/lib/update_release.sh). The editor runs in a private mount
# namespace (unshare -rm) whose $TMPDIR is a tmpfs mounted noexec:
# "Download and install" writes the installer there, cannot start it, and
# starts it from a fresh owner-only folder under the per-user folder
# instead; the stub records exactly its own path, the temporary folder keeps
# nothing and the editor ends with status 0. Skipped (77) where user
# namespaces are not allowed.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
REAL_BIN="$1"
SRC="$2"

probe="$(mktemp -d)"
if ! unshare -rm sh -c 'mount -t tmpfs -o noexec tolvane-probe "$1"' sh "$probe" 2>/dev/null; then
  rmdir "$probe"
  echo "SKIP: no private mount namespace here (unshare -rm)"
  exit 77
fi
rmdir "$probe"

source "$(dirname "$0")/lib/virtual_display.sh"
source "$(dirname "$0")/lib/update_release.sh"
prepare_editor_run
use_refusing_dialogs
serve_release

# The editor, started through a namespace of its own whose $TMPDIR is a
# fresh noexec tmpfs (unshare replaces itself with the editor: $APID stays
# the editor's).
BIN="$WORK/noexec-editor"
cat >"$BIN" <<'WRAP'
#!/bin/sh
real="$1"
shift
exec unshare -rm sh -c 'mount -t tmpfs -o noexec,mode=0700 tolvane-noexec "$TMPDIR" && exec "$0" "$@"' "$real" "$@"
WRAP
chmod +x "$BIN"

mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"

# The wrapper takes the real binary first.
start_editor_checked "$REAL_BIN" "$DESIGN"
publish_release 1.6.0
open_update_dialog
press_until 1 editor_ended || fail "Download and install did not end the editor"
expect_exit_status 0 10

for _ in $(tries 600); do
  [ -s "$STUB_OUT" ] && break
  sleep 0.1
done
[ -s "$STUB_OUT" ] || fail "the installer stub did not run"
mapfile -t args <"$STUB_OUT"
[ "${args[0]}" = "0" ] || fail "the stub got ${args[0]} arguments"
INSTALLER="${args[1]}"
case "$INSTALLER" in
  "$APPDATA"/tolvane/tolvane-update-*/Tolvane-1.6.0.AppImage) ;;
  *) fail "the stub ran as $INSTALLER, not from the per-user folder" ;;
esac
[ "$(stat -c %a "$INSTALLER")" = 700 ] || fail "the installer is not owner-only"
[ "$(stat -c %a "$(dirname "$INSTALLER")")" = 700 ] || fail "the installer's folder is not owner-only"
cmp -s "$INSTALLER" "$SITE/stub.AppImage" || fail "the written installer differs from the release"
grep -q "did not start from" "$WORK/app.log" || fail "the editor did not report why the temporary folder failed"
echo "ok: the installer started from the per-user folder when the temporary folder was noexec"
