#!/usr/bin/env bash
# The editor's processor use at rest, measured in the real binary under a
# virtual X server with software OpenGL: for each case the editor starts
# with its design on the command line, the picture is let settle, the
# pointer leaves the window and nothing is typed for 2 s; then its processor
# time (all threads) is read over 10 s. Reports one line per case: the share
# of one core, and the frames drawn meanwhile where the binary counts them
# (TOLVANE_FRAME_COUNT_FILE).
#
#   bench/idle_cpu.sh <tolvane binary> [case...]
#
# Cases: empty, grid300, grid8000, satin (a 30 x 4 mm fill, selected, in the
# satin conversion window opened from the side panel). All by default.
# A measurement, not a test: it fails only when a case cannot be set up.
set -euo pipefail
BIN="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
CASES=("$@")
[ ${#CASES[@]} -gt 0 ] || CASES=(empty grid300 grid8000 satin)
LIB="$(cd "$(dirname "$0")/../tests/scripts/lib" && pwd)"

source "$LIB/virtual_display.sh"
prepare_editor_run
use_refusing_dialogs
export TOLVANE_FRAME_COUNT_FILE="$WORK/frames"
TICK="$(getconf CLK_TCK)"
SECONDS_MEASURED=10

fail() {
  echo "FAIL: $*"
  cat "$WORK/app.log" 2>/dev/null | tail -n 20
  exit 1
}
frames() { cat "$TOLVANE_FRAME_COUNT_FILE" 2>/dev/null || echo "-"; }
# Processor ticks of the editor so far (user and system, every thread).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$APID/stat"; }

# settle: waits until two window pictures 2 s apart are alike (at most 3
# minutes: the large design draws slowly), then until the editor has used
# less than a tenth of a second of processor time in each of 3 seconds
# (work on other threads, such as stitching, may still be running behind a
# still picture; at most 5 minutes). An editor that never rests is measured
# as it is.
settle() {
  SETTLE_GAP=2 SETTLE_LIMIT=180 settle_window
  local quiet=$((TICK / 10)) since=0 ticks _
  ticks="$(cpu_ticks)"
  for _ in $(seq 300); do
    sleep 1
    if [ $(($(cpu_ticks) - ticks)) -le "$quiet" ]; then
      since=$((since + 1))
      [ "$since" -ge 3 ] && return 0
    else
      since=0
    fi
    ticks="$(cpu_ticks)"
  done
}

measure() {
  local name="$1" t0 t1 f0 f1
  xdotool mousemove 1 1
  sleep 2
  f0="$(frames)"
  t0="$(cpu_ticks)"
  sleep "$SECONDS_MEASURED"
  t1="$(cpu_ticks)"
  f1="$(frames)"
  local frames_text="frames not counted"
  [ "$f0" != "-" ] && frames_text="$((f1 - f0)) frames"
  awk -v n="$name" -v d="$((t1 - t0))" -v hz="$TICK" -v s="$SECONDS_MEASURED" -v f="$frames_text" \
    'BEGIN { printf "%-10s %6.1f %% of a core over %d s, %s\n", n, 100 * d / hz / s, s, f }'
}

stop_editor() {
  kill -9 "$APID" 2>/dev/null || true
  wait "$APID" 2>/dev/null || true
  APID=""
  rm -f "$TOLVANE_FRAME_COUNT_FILE"
}

bar_design() {
  "$PY" - "$1" <<'PYEOF'
import json, sys
props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
def seg(a, b):
    return {"p0": a, "p1": [a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3],
            "p2": [a[0] + 2 * (b[0] - a[0]) / 3, a[1] + 2 * (b[1] - a[1]) / 3], "p3": b}
c = [[-15.0, -2.0], [15.0, -2.0], [15.0, 2.0], [-15.0, 2.0]]
bar = {"id": 0, "name": "Bar", "visible": True,
       "stitch_style": {"Fill": {"algorithm": {"Parallel": {"spacing_mm": 0.4, "angle_deg": 0.0}},
                                 "inset_mm": 0.0, "use_inset": False}},
       "segments": [seg(c[i], c[(i + 1) % 4]) for i in range(4)], "node_modes": ["Sharp"] * 4,
       "meta_nodes": [], "anchor_props": [props] * 4, "thread_color": [48, 80, 192], "thread_color_source": None,
       "closed": True, "fill_center": None, "start_point": None, "end_point": None, "extra_subpaths": [],
       "manual_points": [], "shape": None, "random_seed": 2654435769, "generator_id": None,
       "tie_override": None, "force_trim_after": False}
design = {"version": 35, "selected_idx": 0, "objects": [bar], "references": [], "hoops": [], "branch_groups": [],
          "text_boxes": [], "embedded_fonts": [], "generators": [],
          "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                                "repeats": 2}, "trim": {"after": "Auto", "jump_mm": 0.0},
                       "hoop_alignment_marks": False}}
json.dump(design, open(sys.argv[1], "w"))
PYEOF
}

wshot() {
  import -window "$WID" "$WORK/shot.png"
  convert "$WORK/shot.png" "$WORK/shot.ppm"
}
find_in() { "$PY" "$LIB/satin_find.py" "$WORK/shot.ppm" "$@"; }

# open_satin_window: with the bar selected, the side panel's Modify section
# (its fifth section cell, 33 points apart from y 169, 22 points into the
# panel) and its second full-width button, "Convert fill to satin column".
open_satin_window() {
  local panel=$((WIDTH - 384)) bands="" t b _ __
  for _ in 1 2 3 4 5; do
    click_at $((panel + 22)) $((169 + 4 * 33))
    xdotool mousemove 1 1
    for __ in $(seq 10); do
      sleep 0.5
      wshot
      bands="$(find_in full_buttons "$panel")"
      [ "$(printf '%s\n' "$bands" | grep -c .)" -ge 4 ] && break 2
    done
  done
  [ "$(printf '%s\n' "$bands" | grep -c .)" -ge 4 ] || fail "no Modify section for the selected bar"
  read -r t b <<<"$(printf '%s\n' "$bands" | sed -n 2p)"
  for _ in 1 2 3; do
    click_at $((panel + 200)) $(((t + b) / 2))
    xdotool mousemove 1 1
    for __ in $(seq 20); do
      sleep 0.5
      wshot
      [ "$(find_in dimmed)" = 1 ] && [ -n "$(find_in step_buttons "$LIB")" ] && return 0
    done
  done
  fail "\"Convert fill to satin column\" opened no window"
}

for name in "${CASES[@]}"; do
  case "$name" in
    empty) start_editor ;;
    grid300 | grid8000)
      "$PY" "$LIB/grid_design.py" "$WORK/$name.tlvds" "${name#grid}"
      launch_editor "$WORK/$name.tlvds"
      ;;
    satin)
      bar_design "$WORK/bar.tlvds"
      launch_editor "$WORK/bar.tlvds"
      wait_for_canvas
      open_satin_window
      ;;
    *) fail "no case $name" ;;
  esac
  settle
  measure "$name"
  stop_editor
done
