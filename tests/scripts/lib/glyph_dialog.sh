# Sourced after virtual_display.sh by the scripts that drive the font
# dialogs ("Add to font…", "Import glyph…") of the real editor.

# dialog_box: "left top right bottom" of the dialog shown, in window points.
dialog_box() {
  "$PY" "$(dirname "$0")/lib/dialog_panel.py" box "$WORK/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
}
dialog_found() { dialog_box >/dev/null; }
# two_buttons: whether the dialog in the last shot shows two buttons
# (BUTTONS set as wait_for_dialog sets it).
two_buttons() { BUTTONS="$(dialog_buttons)" && [ "$(printf '%s\n' "$BUTTONS" | wc -l)" = 2 ]; }

# import_first_glyph: in the open "Import glyph" dialog, picks the only font
# and its first glyph, presses "Import" and waits for the dialog to go.
# The dialog is centred: its "Font" drop-down lies 170 points left of the
# window's middle, 40 below the dialog's top, the open list's first entry
# one row lower. The loaded font's glyph buttons and preview make the dialog
# taller, so its top moves up; the glyph buttons start at its left edge
# below the label "Character", and "Import" is enabled (the dialog then
# shows two buttons) once a glyph is picked. A step the GUI missed on a
# loaded machine is repeated; reports through the caller's fail function.
import_first_glyph() {
  local cx=$((WIDTH / 2)) box t0 t picked="" _ __ ___
  for _ in 1 2 3 4 5; do
    shot
    box="$(dialog_box)" || fail "the glyph dialog went away"
    read -r _ t0 _ _ <<<"$box"
    click_at $((cx - 170)) $((t0 + 40))
    click_at $((cx - 170)) $((t0 + 62))
    t="$t0"
    for __ in $(tries 20); do
      shot
      # A shot without the dialog found is read again.
      box="$(dialog_box)" && read -r _ t _ _ <<<"$box" && [ "$t" != "$t0" ] && break
      sleep 0.5
    done
    [ "$t" != "$t0" ] || continue
    for __ in 1 2 3; do
      click_at $((cx - 277)) $((t + 74))
      for ___ in $(tries 20); do
        shot
        two_buttons && { picked=1; break; }
        sleep 0.5
      done
      [ -n "$picked" ] && break
    done
    [ -n "$picked" ] && break
  done
  [ -n "$picked" ] || fail "choosing the font and its first glyph did not enable \"Import\""
  press_button 1
  wait_until_no_dialog "\"Import glyph\""
}
