#!/usr/bin/env bash
# The shipped lighting presets on satin thread, in the real editor under a
# virtual X server: a design of three satin rings (zigzag lines 10 mm wide
# round circles, so their stitches lie in every direction) in red (237, 23,
# 31), orange (209, 92, 0) and white (240, 240, 240) on a blue-grey fabric is
# opened four times, with the preferences set to flat lighting (lighting
# off) and then to each preset of assets/hdri. Against flat lighting, the
# mean colour of each ring's thread pixels (found in the flat screenshot and
# compared at the same pixels):
# - red and orange keep their HSL hue within 10 degrees, their lightness
#   within 15 points and at least 80 % of their saturation;
# - white's R - B is at least 20 higher under "Warm Lamp" than under
#   "Overcast Sky", with "Soft Studio" between;
# - any two presets' red means differ by at least 10 in some channel.
# Each run ends on a close request with status 0.
# $1 = the tolvane binary, $2 = the source folder.
set -euo pipefail
BIN="$1"
HDRI="$(cd "$(dirname "$1")" && pwd)/assets/hdri"

source "$(dirname "$0")/lib/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs
for preset in overcast_sky soft_studio warm_lamp; do
  [ -f "$HDRI/$preset.hdr" ] || fail "no $HDRI/$preset.hdr"
done
DESIGN="$WORK/rings.tlvds"
PREFS="$APPDATA/tolvane/preferences.json"
mkdir -p "$APPDATA/tolvane"

"$PY" - "$DESIGN" <<'PYEOF'
import json, sys
PROPS = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
K = 0.5522847
def circle(cx, cy, r):
    pts = [(cx + r, cy), (cx, cy + r), (cx - r, cy), (cx, cy - r)]
    tangents = [(0, 1), (-1, 0), (0, -1), (1, 0)]
    segs = []
    for i in range(4):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 4]
        (tx, ty), (ux, uy) = tangents[i], tangents[(i + 1) % 4]
        segs.append({"p0": [ax, ay], "p1": [ax + K * r * tx, ay + K * r * ty],
                     "p2": [bx - K * r * ux, by - K * r * uy], "p3": [bx, by]})
    return segs
objects = []
for i, colour in enumerate([[237, 23, 31], [209, 92, 0], [240, 240, 240]]):
    segs = circle(-110.0 + 70.0 * i, 20.0, 28.0)
    objects.append({"id": i, "name": "Ring %d" % (i + 1), "visible": True,
                    "stitch_style": {"Zigzag": {"spacing_mm": 0.35, "width_mm": 10.0}},
                    "segments": segs, "node_modes": ["Smooth"] * 4, "meta_nodes": [],
                    "anchor_props": [PROPS] * 4, "thread_color": colour, "thread_color_source": None,
                    "closed": True, "fill_center": None, "start_point": None, "end_point": None,
                    "extra_subpaths": [], "manual_points": [], "shape": None, "random_seed": 2654435769,
                    "generator_id": None, "tie_override": None, "force_trim_after": False})
json.dump({"version": 35, "selected_idx": None, "objects": objects, "references": [], "hoops": [],
           "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": []},
          open(sys.argv[1], "w"))
PYEOF

# write_prefs <lighting on: true|false> <preset file or "">
write_prefs() {
  "$PY" - "$PREFS" "$1" "$2" <<'PYEOF'
import json, sys
path, on, preset = sys.argv[1], sys.argv[2] == "true", sys.argv[3]
p = {"prefs_version": 1, "lighting_enabled": on, "lighting_env_mode": bool(preset), "show_grid": False,
     "show_axes": False, "background_r": 0.55, "background_g": 0.6, "background_b": 0.72}
if preset:
    p["lighting_env_source"] = preset
json.dump(p, open(path, "w"))
PYEOF
}

# Red thread pixels in the window: the rings have been drawn.
red_pixels() {
  convert "$WORK/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -fx 'r>0.6 && g<0.45 && b<0.45 ? 1 : 0' \
    -format '%[fx:int(mean*w*h+.5)]' info:
}
# settled: two screenshots a second apart show the same window, with the rings.
settled() {
  shot
  [ "$(red_pixels)" -gt 300 ] || return 1
  local before
  before="$(convert "$WORK/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage rgb:- | md5sum)"
  sleep 1
  shot
  [ "$(convert "$WORK/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage rgb:- | md5sum)" = "$before" ]
}

# look <name> <lighting on> <preset>: a screenshot of the window with that
# lighting, kept as $WORK/<name>.png.
look() {
  write_prefs "$2" "$3"
  launch_editor "$DESIGN"
  xdotool mousemove --window "$WID" 5 $((HEIGHT - 5))
  poll 120 settled || fail "$1: the rings did not settle on the canvas"
  cp "$WORK/shot.png" "$WORK/$1.png"
  CANVAS_BOTTOM="$(canvas_bottom)"
  request_close "$WID"
  expect_exit_zero
}

look flat false ""
look overcast true "$HDRI/overcast_sky.hdr"
look studio true "$HDRI/soft_studio.hdr"
look warm true "$HDRI/warm_lamp.hdr"

check_means() {
  PYTHONPATH="$(dirname "$0")/lib" "$PY" - "$WORK" "$X" "$Y" "$WIDTH" "$HEIGHT" "$CANVAS_BOTTOM" <<'PYEOF'
import colorsys, sys
from dialog_panel import Window
work, X, Y, W, H, bottom = sys.argv[1], *map(int, sys.argv[2:7])
def load(name):
    win = Window(f"{work}/{name}.png", X, Y, W, H)
    return win.w, win.h, win.data
w, h, flat = load("flat")
def at(px, x, y):
    i = (y * w + x) * 3
    return px[i], px[i + 1], px[i + 2]
# The canvas: right of the toolbar and the rulers, above the palette panel,
# left of the side panel (384 points). The fabric is its commonest colour in
# the flat shot; thread pixels are far from it.
cx0, cy0, cx1, cy1 = 90, 60, W - 400, bottom - 10
counts = {}
for y in range(cy0, cy1, 4):
    for x in range(cx0, cx1, 4):
        c = at(flat, x, y)
        counts[c] = counts.get(c, 0) + 1
fabric = max(counts, key=counts.get)
def far(c):
    return sum(abs(a - b) for a, b in zip(c, fabric)) > 90
kinds = {
    "red": lambda c: c[0] > 150 and c[1] < 90 and c[2] < 90,
    "orange": lambda c: c[0] > 150 and 40 <= c[1] <= 150 and c[2] < 60 and c[0] - c[1] > 50,
    "white": lambda c: min(c) > 185 and max(c) - min(c) < 40,
}
masks = {}
for name, test in kinds.items():
    pts = [(x, y) for y in range(cy0, cy1) for x in range(cx0, cx1)
           if test(at(flat, x, y)) and far(at(flat, x, y))]
    s = set(pts)
    # Inner pixels only: all four neighbours are thread too.
    masks[name] = [(x, y) for x, y in pts if {(x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)} <= s]
# The white ring lies right of the orange one as far as the orange one lies
# right of the red one: its mask is kept to that place.
def box(pts):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)
for name in ("red", "orange"):
    assert len(masks[name]) > 400, f"only {len(masks[name])} {name} thread pixels under flat lighting"
rb, ob = box(masks["red"]), box(masks["orange"])
step = (ob[0] + ob[2]) / 2 - (rb[0] + rb[2]) / 2
assert step > 50, f"the red and orange rings are {step} pixels apart"
wb = (ob[0] + step - 4, ob[1] - 4, ob[2] + step + 4, ob[3] + 4)
masks["white"] = [(x, y) for x, y in masks["white"] if wb[0] <= x <= wb[2] and wb[1] <= y <= wb[3]]
assert len(masks["white"]) > 400, f"only {len(masks['white'])} white thread pixels under flat lighting"
def mean(px, pts):
    n = len(pts)
    return tuple(sum(at(px, x, y)[k] for x, y in pts) / n for k in range(3))
def hsl(c):
    hh, l, s = colorsys.rgb_to_hls(*[v / 255 for v in c])
    return hh * 360, s, l * 100
shots = {"flat": flat}
for name in ("overcast", "studio", "warm"):
    sw, sh, px = load(name)
    assert (sw, sh) == (w, h), f"{name}: the window is {sw}x{sh}, not {w}x{h}"
    shots[name] = px
means = {shot: {k: mean(px, m) for k, m in masks.items()} for shot, px in shots.items()}
ok = True
for shot in ("overcast", "studio", "warm"):
    line = [f"{shot}:"]
    for k in ("red", "orange"):
        h0, s0, l0 = hsl(means["flat"][k])
        h1, s1, l1 = hsl(means[shot][k])
        dh = min(abs(h1 - h0), 360 - abs(h1 - h0))
        good = dh <= 10 and abs(l1 - l0) <= 15 and s1 >= 0.8 * s0
        ok &= good
        line.append(f"{k} {tuple(round(v) for v in means[shot][k])} (flat {tuple(round(v) for v in means['flat'][k])})"
                    f" hue {dh:.1f} lightness {l1 - l0:+.1f} saturation {100 * s1 / s0:.0f}%{'' if good else ' FAIL'}")
    print("  ".join(line))
warmth = {s: means[s]["white"][0] - means[s]["white"][2] for s in ("overcast", "studio", "warm")}
print("white R - B:", {s: round(v, 1) for s, v in warmth.items()})
if not (warmth["warm"] - warmth["overcast"] >= 20 and warmth["overcast"] <= warmth["studio"] <= warmth["warm"]):
    print("FAIL: Warm Lamp is not warmer than Overcast Sky by 20, or Soft Studio is not between")
    ok = False
names = ("overcast", "studio", "warm")
for i in range(3):
    for j in range(i + 1, 3):
        a, b = means[names[i]]["red"], means[names[j]]["red"]
        d = max(abs(x - y) for x, y in zip(a, b))
        if d < 10:
            print(f"FAIL: {names[i]} and {names[j]} show red within {d:.1f} of each other")
            ok = False
sys.exit(0 if ok else 1)
PYEOF
}
check_means || fail "the lighting presets do not keep the thread's colour"
echo "ok: every preset keeps the threads' colours, Warm Lamp is warmer than Overcast Sky, the presets differ"
