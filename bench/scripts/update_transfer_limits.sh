#!/usr/bin/env bash
# Measures the in-app update's transfer limits in the real editor under a
# virtual X server, against the tests' local HTTPS server (a build with
# -DTOLVANE_UPDATE_TEST_HOOKS=ON): prints how long each slow transfer took
# to end under the default rule (under 1 KiB/s for 30 s), and the editor's
# peak memory over an endless chunked download, which the 512 MiB cap ends.
# Figures only, no bound: run by hand.
#   bench/scripts/update_transfer_limits.sh <tolvane binary>
set -euo pipefail
BIN="$1"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
T="$SRC/tests/scripts"

source "$T/lib/virtual_display.sh"
source "$T/lib/update_release.sh"
prepare_editor_run
use_refusing_dialogs
# The manifest's own route switches to a trickle once $SITE/slow-now exists.
MANIFEST_ROUTE=/slow-later/2/latest.json
serve_release 65536
mkdir -p "$WORK/designs"
DESIGN="$WORK/designs/rose.tlvds"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$DESIGN"

start_editor_checked "$DESIGN"
publish_release 1.6.0 slow/1
open_update_dialog

# requests_of <route>: how many answers the server has ended for <route>.
requests_of() { grep -c -- "$1" "$SITE/requests.log" || true; }
kib() { awk '/^'"$1"':/ {print $2}' "/proc/$APID/status"; }

# time_case <name> <route the install waits on>: presses the first button
# ("Download and install", later "Try again") and reports the seconds until
# the server saw the client leave <route>.
time_case() {
  local name="$1" route="$2" before start now
  before="$(requests_of "$route")"
  shot
  BUTTONS="$(dialog_buttons)" || fail "no dialog before $name"
  start="$(date +%s.%N)"
  press_button 1
  while [ "$(requests_of "$route")" = "$before" ]; do sleep 0.2; done
  now="$(date +%s.%N)"
  printf '%-28s ended after %5.1f s\n' "$name" "$(echo "$now - $start" | bc)"
  wait_for_shot "the $name case showed no failure view" buttons_shown 2
}

time_case "installer at 1 byte/s" "/slow/1/stub.AppImage"
publish_release 1.6.0 slow/2
time_case "installer at 2 bytes/s" "/slow/2/stub.AppImage"
publish_release 1.6.0 slow/500
time_case "installer at 500 bytes/s" "/slow/500/stub.AppImage"
publish_release 1.6.0 file
touch "$SITE/slow-now"
time_case "manifest re-read at 2 bytes/s" "/slow-later/2/latest.json"
rm "$SITE/slow-now"

publish_release 1.6.0 chunked-endless
RSS_BEFORE="$(kib VmRSS)"
HWM_BEFORE="$(kib VmHWM)"
time_case "endless chunked installer" "/chunked-endless"
HWM_AFTER="$(kib VmHWM)"
echo "memory: RSS before ${RSS_BEFORE} kB (peak so far ${HWM_BEFORE} kB), peak after ${HWM_AFTER} kB;" \
  "rise over the RSS before: $(((HWM_AFTER - RSS_BEFORE) / 1024)) MiB (cap 512 MiB + 64 MiB allowed)"
request_close "$WID"
expect_exit_zero
