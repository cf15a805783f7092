#!/usr/bin/env bash
# The installed layout: `cmake --install` of the build that made $1 into a
# fresh prefix gives <prefix>/bin/tolvane and <prefix>/lib/tolvane holding
# palettes, assets (the starter fonts, decorative stitches, motifs and
# lighting presets) and THIRD-PARTY-LICENSES.html. The installed program,
# started from another folder under a virtual X server with a fresh
# per-user folder, finds its resources there:
# - it opens a design that carries a copy of the starter running font under
#   a path that does not exist; the copy is the installed font itself, so no
#   "Fonts in this design" question comes, and Ctrl+S saves the design with
#   its text box pointed at <prefix>/lib/tolvane/assets/fonts/...;
# - it reads the thread palettes and lists the lighting presets from
#   <prefix>/lib/tolvane (seen in the files it opens);
# then a close request ends it with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
SRC="$2"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
require_tools cmake strace

# The build folder of the binary: the nearest folder above it with a CMake cache.
BUILD="$(dirname "$BIN")"
while [ "$BUILD" != / ] && [ ! -f "$BUILD/CMakeCache.txt" ]; do BUILD="$(dirname "$BUILD")"; done
[ -f "$BUILD/CMakeCache.txt" ] || fail "no build folder above $BIN"
PREFIX="$WORK/usr"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "cmake --install failed"; }
LIB="$PREFIX/lib/tolvane"
ENTRIES=(bin/tolvane lib/tolvane/palettes lib/tolvane/THIRD-PARTY-LICENSES.html
  "lib/tolvane/assets/fonts/simplex/Simplex Running.tolvfont" "lib/tolvane/assets/fonts/simplex/Simplex Satin.tolvfont"
  lib/tolvane/assets/decoratives/Scallop.tolvdeco lib/tolvane/assets/motifs/Heart.tolvmotif
  lib/tolvane/assets/hdri/soft_studio.hdr)
for entry in "${ENTRIES[@]}"; do
  [ -e "$PREFIX/$entry" ] || fail "the install lacks $entry"
done
grep -q "A. V. Hershey" "$LIB/THIRD-PARTY-LICENSES.html" || fail "the installed licences lack the Hershey acknowledgements"

# The design: a text box in the starter running font, the font embedded
# under a path that does not exist.
DESIGN="$WORK/elsewhere/lettering.tlvds"
mkdir -p "$WORK/elsewhere"
"$PY" - "$SRC/tests/scripts/fixtures/rose.tlvds" "$LIB/assets/fonts/simplex/Simplex Running.tolvfont" "$DESIGN" <<'PYEOF'
import json, sys
d = json.load(open(sys.argv[1]))
font = json.load(open(sys.argv[2]))
ref = "/nowhere/simplex_running.tolvfont"
d["objects"] = []
d["selected_idx"] = None
d["text_boxes"] = [{"id": 900, "rect_origin": [0.0, 0.0], "rect_size": [120.0, 20.0], "text": "ABC abc 123",
                    "font": {"Custom": ref}, "size_mm": 10.0}]
d["embedded_fonts"] = [{"ref_path": ref, "font": font}]
json.dump(d, open(sys.argv[3], "w"))
PYEOF
cp "$DESIGN" "$WORK/original.tlvds"

# Started from another folder, the installed program, its file opens traced.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/zenity" <<ZEOF
#!/bin/sh
case "\$*" in
  *--file-selection*) printf '%s\n' "$DESIGN" ;;
esac
exit 1
ZEOF
chmod +x "$WORK/bin/zenity"
export PATH="$WORK/bin:$PATH"
(cd "$WORK/elsewhere" &&
  exec strace -f -qq -e trace=openat -o "$WORK/opens.log" "$PREFIX/bin/tolvane" "$DESIGN" >"$WORK/app.log" 2>&1) &
TRACER=$!
# The window belongs to the traced program, the tracer's child.
for _ in $(tries 100); do
  APID="$(pgrep -P "$TRACER" -n || true)"
  [ -n "$APID" ] && break
  sleep 0.1
done
WID="$(editor_window_id)" || true
# Its end (and status) is the tracer's.
APID=$TRACER
[ -n "$WID" ] || fail "the installed program showed no window"
eval "$(xdotool getwindowgeometry --shell "$WID")"
wait_for_canvas
sleep 2
shot
if [ -n "$(dialog_buttons)" ]; then
  fail "a dialog asks about the design's fonts: the installed fonts were not found"
fi

# Ctrl+S writes the design back; its text box now names the installed font.
save_until file_differs "$DESIGN" "$WORK/original.tlvds" || fail "Ctrl+S did not write the design"
"$PY" - "$DESIGN" "$LIB" <<'PYEOF' || fail "the saved text box does not use the installed font"
import json, os, sys
d = json.load(open(sys.argv[1]))
path = d["text_boxes"][0]["font"]["Custom"]
want = os.path.realpath(os.path.join(sys.argv[2], "assets/fonts/simplex/Simplex Running.tolvfont"))
assert os.path.realpath(path) == want, f"font path {path!r}, not {want!r}"
print("text box font", path)
PYEOF

grep -q "$LIB/palettes/.*\.json\|lib/tolvane/palettes/.*\.json" "$WORK/opens.log" ||
  fail "no thread palette was read from the installed folder"
grep -q "lib/tolvane/assets/hdri" "$WORK/opens.log" || fail "the lighting presets were not listed from the installed folder"

request_close "$WID"
expect_exit_zero
echo "ok: installed under $PREFIX; fonts, palettes and presets found from another folder"
