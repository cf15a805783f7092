#!/usr/bin/env bash
# Undo, redo and the menu bar in the real editor under a virtual X server.
# A path of three clicks drawn with the pen is saved; Ctrl+Z three times
# (each click's release was one step) leaves a design without objects;
# Ctrl+Y three times gives a save equal to the first byte for byte. Then
# File ▸ Export ▸ DST… (a zenity stand-in answers the dialogs) writes a
# machine file; a second editor imports it with the machine-file reader and
# saves it, and its stitches must span the path's width and height within
# 0.5 mm. $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_dialog_answers

click_at() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.5
  xdotool mousedown 1
  sleep 0.4
  xdotool mouseup 1
  sleep 0.8
}

# ctrl_key <key>...: the keys typed while Ctrl is held, as a hand does.
ctrl_key() {
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 0.3
  xdotool keydown ctrl
  sleep 0.2
  xdotool key "$@"
  sleep 0.2
  xdotool keyup ctrl
  sleep 0.5
}

# save_to <path> <keys>: answers the save dialog with the path and waits for
# the file.
save_to() {
  local target="$1"; shift
  printf '%s\n' "$target" >"$ANSWER"
  rm -f "$target"
  # Tried again while the keys may have come before the focus; a save
  # changes nothing in the design, so a repeat is harmless.
  for _ in 1 2 3 4 5; do
    ctrl_key "$@"
    for _ in $(tries 30); do
      [ -s "$target" ] && return 0
      sleep 0.1
    done
  done
  fail "no file written to $target"
}

count_objects() {
  "$PY" -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["objects"]))' "$1"
}

start_editor
# "Create Bezier" (the top "Add" button) and three corners.
arm_pen
K=3
click_at 500 300
click_at 700 320
click_at 620 460
xdotool mousemove --window "$WID" 1200 650
sleep 1

save_to "$WORK/drawn.tlvds" s
cp "$WORK/drawn.tlvds" "$WORK/first.tlvds"
N="$(count_objects "$WORK/first.tlvds")"
[ "$N" = 1 ] || fail "the drawn path was saved as $N objects, not one"

# Later saves go to the same file with Ctrl+S; each is kept aside.
for _ in $(seq "$K"); do ctrl_key z; done
save_to "$WORK/drawn.tlvds" s
cp "$WORK/drawn.tlvds" "$WORK/undone.tlvds"
N="$(count_objects "$WORK/undone.tlvds")"
[ "$N" = 0 ] || fail "after $K undo steps the design still has $N objects"

for _ in $(seq "$K"); do ctrl_key y; done
save_to "$WORK/drawn.tlvds" s
cp "$WORK/drawn.tlvds" "$WORK/redone.tlvds"
cmp -s "$WORK/first.tlvds" "$WORK/redone.tlvds" || {
  diff <(tr ',' '\n' <"$WORK/first.tlvds") <(tr ',' '\n' <"$WORK/redone.tlvds") | head -20
  fail "the save after $K redo steps differs from the first save"
}

# File ▸ Export ▸ DST…: "File" at the left of the bar, "Export" the tenth
# row of its menu, "DST…" the second row of the submenu beside it.
printf '%s\n' "$WORK/out.dst" >"$ANSWER"
click_at 20 10
click_at 60 183
click_at 282 199
for _ in $(tries 50); do
  [ -s "$WORK/out.dst" ] && break
  sleep 0.1
done
[ -s "$WORK/out.dst" ] || fail "File ▸ Export ▸ DST… wrote no file"

request_close "$WID"
expect_exit_zero

# The machine file comes back through the editor's own reader.
start_editor "$WORK/out.dst"
save_to "$WORK/imported.tlvds" s
request_close "$WID"
expect_exit_zero

"$PY" - "$WORK/first.tlvds" "$WORK/imported.tlvds" <<'PYEOF' || fail "the exported stitches do not span the path"
import json, sys
def pt(v):
    return (v[0], v[1]) if isinstance(v, list) else (v["x"], v["y"])
drawn = json.load(open(sys.argv[1]))["objects"][0]
xs, ys = [], []
for s in drawn["segments"]:
    for k in ("p0", "p3"):
        x, y = pt(s[k]); xs.append(x); ys.append(y)
want = (max(xs) - min(xs), max(ys) - min(ys))
px, py = [], []
for o in json.load(open(sys.argv[2]))["objects"]:
    for p in o.get("manual_points", []):
        x, y = pt(p["p"])
        px.append(x); py.append(y)
assert px, "no stitches came back"
got = (max(px) - min(px), max(py) - min(py))
print("path span", want, "stitch span", got)
assert abs(got[0] - want[0]) <= 0.5 and abs(got[1] - want[1]) <= 0.5
PYEOF
echo "ok: $K pen clicks undone and redone byte for byte, DST export spans the path"
