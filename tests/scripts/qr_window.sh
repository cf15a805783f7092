#!/usr/bin/env bash
# The QR-code generator in the real editor under a virtual X server:
# Tools ▸ "Generate QR code…" opens the window with "https://" at Medium,
# "Generate" sews it as 441 satin squares, and Ctrl+S (a scripted save
# dialog) writes them with one generator entry. Selecting one of them offers
# "Edit QR code…", which reopens the window; "High (30%)" and "Update"
# replace the code in place: 625 squares under the same generator id, the
# rest of the design as it was. A close request then exits with 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
SAVED="$WORK/qr.tlvds"
answer_dialogs_with "$SAVED"
start_editor

# The window's layout in window points (1280 x 720, the dialogs centred):
# the Tools menu and its "Generate QR code…" row (the eleventh entry, below
# four separators); the first row of the Stitches list and the Object
# section's generator button below the size and position fields; the QR
# window's "Error correction" drop-down and its fourth entry.
TOOLS=(252 9)
QR_ENTRY=(290 185)
FIRST_ROW=(1100 81)
EDIT_BUTTON=(1100 638)
CX=$((WIDTH / 2))
CY=$((HEIGHT / 2))
EC_COMBO=($((CX + 8)) $((CY + 12)))
EC_HIGH=($((CX - 38)) $((CY + 84)))
# A point of the open list's highlighted entry (the current level, Medium).
EC_CURRENT=($((CX + 60)) $((CY + 52)))

# count_in <file>: "objects generators named" of a saved design; named is 1
# when the objects are "QR r{row} c{col}", one per module of a 21 x 21 code,
# each naming the first generator entry.
count_in() {
  "$PY" - "$1" <<'PYEOF'
import json, sys
d = json.load(open(sys.argv[1]))
gens = d.get("generators", [])
names = {o["name"] for o in d["objects"]}
named = names == {f"QR r{r} c{c}" for r in range(21) for c in range(21)} and bool(gens) and \
    all(o.get("generator_id") == gens[0]["id"] for o in d["objects"])
print(len(d["objects"]), len(gens), int(named))
PYEOF
}

# Tools ▸ Generate QR code…; a click the GUI missed is repeated.
opened=""
for _ in 1 2 3; do
  click_at "${TOOLS[@]}"
  click_at "${QR_ENTRY[@]}"
  if wait_for_dialog 2; then opened=1; break; fi
  xdotool key Escape
done
[ -n "$opened" ] || fail "Tools ▸ Generate QR code… showed no window"
press_button 1
wait_until_no_dialog "the QR window"
save_until_written "$SAVED"
cp "$SAVED" "$WORK/first.tlvds"
read -r OBJECTS GENERATORS NAMED <<<"$(count_in "$WORK/first.tlvds")"
[ "$OBJECTS" = 441 ] || fail "$OBJECTS objects after Generate, not 441"
[ "$GENERATORS" = 1 ] || fail "$GENERATORS generator entries after Generate, not 1"
[ "$NAMED" = 1 ] || fail "the objects are not one per module, named by row and column, of the one generator"

# Select the front object: the Object section shows the generator button.
select_generated_object "${FIRST_ROW[@]}" "${EDIT_BUTTON[@]}" ||
  fail "selecting a generated object showed no \"Edit QR code…\" button"

opened=""
for _ in 1 2 3; do
  click_at "${EDIT_BUTTON[@]}"
  if wait_for_dialog 2; then opened=1; break; fi
done
[ -n "$opened" ] || fail "\"Edit QR code…\" reopened no window"
# The list must be open before its entry is clicked: a click that missed the
# drop-down would otherwise land on the window's other controls.
pixel_at() {
  convert "$WORK/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 \
    -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)]' info:
}
list_open() {
  local r g
  shot
  read -r r g <<<"$(pixel_at "${EC_CURRENT[@]}")"
  [ "$r" -gt 200 ] && [ "$g" -lt 180 ]
}
listed=""
for _ in 1 2 3 4 5; do
  click_at "${EC_COMBO[@]}"
  for _ in $(tries 10); do
    if list_open; then listed=1; break; fi
    sleep 0.3
  done
  [ -n "$listed" ] && break
done
[ -n "$listed" ] || fail "the error-correction list did not open"
click_at "${EC_HIGH[@]}"
wait_for_dialog 2 || fail "the QR window closed while choosing the level"
press_button 1
wait_until_no_dialog "the QR window"

rm -f "$SAVED"
save_until_written "$SAVED"
"$PY" - "$WORK/first.tlvds" "$SAVED" <<'PYEOF' || fail "the updated design differs from what Update should make"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
def check(ok, what):
    if not ok:
        print("FAIL:", what)
        sys.exit(1)
check(len(after["objects"]) == 625, f'{len(after["objects"])} objects after Update, not 625')
check(len(after["generators"]) == 1, "one generator entry after Update")
gb, ga = before["generators"][0], after["generators"][0]
check(gb["id"] == ga["id"], "Update keeps the generator id")
qb, qa = gb["source"]["Qr"], ga["source"]["Qr"]
check(qb["ec_level"] == 1 and qa["ec_level"] == 3, "the level went from Medium to High")
check({k: v for k, v in qb.items() if k != "ec_level"} == {k: v for k, v in qa.items() if k != "ec_level"},
      "the other settings stay")
names = {o["name"] for o in after["objects"]}
check(names == {f"QR r{r} c{c}" for r in range(25) for c in range(25)}, "one object per module of a 25x25 code")
check(all(o.get("generator_id") == ga["id"] for o in after["objects"]), "every object names the generator")
for key in before:
    if key not in ("objects", "generators", "selected_idx"):
        check(before[key] == after.get(key), f"{key} unchanged")
PYEOF

request_close "$WID"
expect_exit_zero
echo "PASS"
