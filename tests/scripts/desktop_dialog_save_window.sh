#!/usr/bin/env bash
# Save As through the desktop's dialog helpers, whose answers are what the
# user typed: a name without an extension.
#   - zenity (a stand-in on PATH): the save dialog opens in the design's
#     folder and answers "zen_saved" in another folder, after the keys have
#     been let go; the editor writes zen_saved.tlvds there and the title
#     names it with no further input;
#   - File ▸ Open on a new design: zenity opens in that folder (the last one
#     used), its filter lists zen_saved.tlvds, and the design opens;
#   - Save As "zen_saved" again: zen_saved.tlvds is there, so the editor
#     asks before replacing it; "No" shows the save dialog again in that
#     folder with the name, and "Yes" to the second answer writes the file;
#   - kdialog (a stand-in, zenity absent): Save As "kde_saved" writes
#     kde_saved.tlvds, the dialog opening in the design's folder.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
mkdir -p "$WORK/bin" "$WORK/kbin" "$WORK/designs" "$WORK/other"
cp "$SRC/tests/scripts/fixtures/rose.tlvds" "$WORK/designs/rose.tlvds"
FAIL_FOLDERS=("$WORK/designs" "$WORK/other")

fail() {
  echo "FAIL: $*"
  cp "$WORK/shot.png" "/tmp/$(basename "$0" .sh)_fail.png" 2>/dev/null || true
  ls -la "$WORK/designs" "$WORK/other" 2>/dev/null || true
  echo "--- dialogs asked:"
  cat "$WORK/dialogs.log" 2>/dev/null || true
  echo "--- editor:"
  cat "$WORK/app.log" 2>/dev/null || true
  exit 1
}

# The zenity stand-in. A save answers the path in $WORK/save_answer a
# second late (the keys that asked for it are up by then). An open lists
# the files of the folder it starts in (its --filename) that its filter's
# patterns take, as zenity's list does, into $WORK/listed, and answers the
# first. A question answers with the status in $WORK/replace (1: "No"),
# then "Yes" from there on. Every call's arguments go to $WORK/dialogs.log.
sed "s|@WORK@|$WORK|g" >"$WORK/bin/zenity" <<'ZEOF'
#!/bin/sh
W="@WORK@"
echo "$@" >>"$W/dialogs.log"
save="" folder="" patterns="" question="" pick=""
for a in "$@"; do
  case "$a" in
    --file-selection) pick=1 ;;
    --save) save=1 ;;
    --question) question=1 ;;
    --filename=*) folder="${a#--filename=}" ;;
    --file-filter=*) patterns="${a#*|}" ;;
  esac
done
if [ -n "$question" ]; then
  status="$(cat "$W/replace" 2>/dev/null || echo 0)"
  echo 0 >"$W/replace"
  exit "$status"
fi
[ -n "$pick" ] || exit 0
if [ -n "$save" ]; then
  sleep 1
  cat "$W/save_answer"
  exit 0
fi
folder="${folder%/}"
: >"$W/listed"
for p in $patterns; do
  for f in "$folder"/$p; do
    [ -f "$f" ] && basename "$f" >>"$W/listed"
  done
done
first="$(head -n 1 "$W/listed")"
[ -n "$first" ] || exit 1
printf '%s\n' "$folder/$first"
ZEOF
chmod +x "$WORK/bin/zenity"

# The kdialog stand-in: a save answers "kde_saved" in the other folder.
sed "s|@WORK@|$WORK|g" >"$WORK/kbin/kdialog" <<'KEOF'
#!/bin/sh
echo "$@" >>"@WORK@/dialogs.log"
case "$1" in
  --getsavefilename) printf '%s\n' "@WORK@/other/kde_saved" ;;
esac
exit 0
KEOF
chmod +x "$WORK/kbin/kdialog"

title_is() { [ "$(xdotool getwindowname "$WID")" = "$1" ]; }
asked() { [ "$(grep -c -- "$1" "$WORK/dialogs.log" 2>/dev/null)" -ge "$2" ]; }
# save_as_until <n>: Ctrl+Shift+S until the save dialog has been asked for
# n times in all (tried again while the keys may have come before the focus).
save_as_until() {
  local _
  for _ in 1 2 3; do
    save_as_keys
    poll 10 asked "--save\|--getsavefilename" "$1" && return 0
  done
  fail "Ctrl+Shift+S showed no save dialog"
}

# --- zenity: Save As "zen_saved" writes zen_saved.tlvds.
export PATH="$WORK/bin:$PATH"
launch_editor "$WORK/designs/rose.tlvds"
poll 60 title_is "rose.tlvds — Tolvane" || fail "the title is '$(xdotool getwindowname "$WID")'"
xdotool mousemove --window "$WID" 600 500
printf '%s\n' "$WORK/other/zen_saved" >"$WORK/save_answer"
save_as_until 1
grep -qF -- "--filename=$WORK/designs/rose.tlvds" "$WORK/dialogs.log" ||
  fail "the save dialog did not open in the design's folder with its name"
poll 20 test -s "$WORK/other/zen_saved.tlvds" || fail "Save As wrote no zen_saved.tlvds"
[ ! -e "$WORK/other/zen_saved" ] || fail "Save As wrote zen_saved without its extension"
cmp -s "$WORK/other/zen_saved.tlvds" "$WORK/designs/rose.tlvds" || fail "zen_saved.tlvds is not the design opened"
# No key, no pointer: the title names the file by itself.
poll 4 title_is "zen_saved.tlvds — Tolvane" ||
  fail "the title is '$(xdotool getwindowname "$WID")' after the save, not the saved file's"

# --- File ▸ Open on a new design lists and opens it.
chord ctrl n
poll 20 title_is "Untitled — Tolvane" || fail "Ctrl+N left the title '$(xdotool getwindowname "$WID")'"
opened=""
for _ in 1 2 3; do
  chord ctrl o
  if poll 20 title_is "zen_saved.tlvds — Tolvane"; then opened=1; break; fi
done
grep -qF -- "--file-selection --filename=$WORK/other/ --file-filter=" "$WORK/dialogs.log" ||
  fail "the open dialog did not start in the folder last used"
grep -qx "zen_saved.tlvds" "$WORK/listed" || fail "the open dialog's filter does not list zen_saved.tlvds: $(cat "$WORK/listed")"
[ -n "$opened" ] || fail "zen_saved.tlvds did not open"

# --- Save As "zen_saved" onto the file: asked first; "No", then "Yes".
touch -d '2020-01-01 00:00' "$WORK/other/zen_saved.tlvds"
before="$(stat -c %Y "$WORK/other/zen_saved.tlvds")"
echo 1 >"$WORK/replace"
save_as_until 2
poll 20 asked "--save" 3 || fail "\"No\" to the replace question did not show the save dialog again"
[ "$(grep -c -- "--question" "$WORK/dialogs.log")" -ge 1 ] || fail "no replace question was asked"
grep -qF -- "--text=“zen_saved.tlvds” already exists. Replace it?" "$WORK/dialogs.log" ||
  fail "the replace question does not name zen_saved.tlvds"
[ "$(grep -- "--save" "$WORK/dialogs.log" | tail -n 1 | grep -cF -- "--filename=$WORK/other/zen_saved.tlvds")" = 1 ] ||
  fail "the save dialog asked again is not in the file's folder with its name"
rewritten() { [ "$(stat -c %Y "$WORK/other/zen_saved.tlvds")" != "$before" ]; }
poll 20 rewritten || fail "\"Yes\" to the second replace question did not write the file"
[ "$(grep -c -- "--question" "$WORK/dialogs.log")" = 2 ] || fail "not two replace questions"
request_close "$WID"
expect_exit_zero

# --- kdialog, with no zenity to be found.
printf '#!/bin/sh\nPATH="%s" exec "%s" "$@"\n' "$WORK/kbin" "$BIN" >"$WORK/editor-with-kdialog"
chmod +x "$WORK/editor-with-kdialog"
BIN="$WORK/editor-with-kdialog"
: >"$WORK/dialogs.log"
launch_editor "$WORK/designs/rose.tlvds"
poll 60 title_is "rose.tlvds — Tolvane" || fail "the title is '$(xdotool getwindowname "$WID")'"
save_as_until 1
grep -qF -- "--getsavefilename $WORK/designs/rose.tlvds *.tlvds|" "$WORK/dialogs.log" ||
  fail "kdialog's save dialog did not open in the design's folder with its name and filter"
poll 20 test -s "$WORK/other/kde_saved.tlvds" || fail "Save As through kdialog wrote no kde_saved.tlvds"
[ ! -e "$WORK/other/kde_saved" ] || fail "Save As through kdialog wrote kde_saved without its extension"
poll 10 title_is "kde_saved.tlvds — Tolvane" || fail "the title is '$(xdotool getwindowname "$WID")'"
request_close "$WID"
expect_exit_zero
echo "ok: saves through zenity and kdialog get .tlvds, open where the last pick was, ask before replacing, and the title follows"
