"""Writes a design of many small objects on a 6 mm grid, for the scripts that
watch the editor at rest with a large design:

    grid_design.py <file> <count> [selected]

With `selected`, the object of that index is the selection.

Of each four objects in a row, two are tatami fills 2-5 mm across (rows
0.4 mm apart), one is a running line and one a 2 mm zigzag line.
"""
import json
import math
import sys

PROPS = {"width_mm": None, "angle_deg": None, "interp": "Linear"}


def line(p0, p3):
    return {"p0": list(p0), "p1": [p0[0] + (p3[0] - p0[0]) / 3, p0[1] + (p3[1] - p0[1]) / 3],
            "p2": [p0[0] + 2 * (p3[0] - p0[0]) / 3, p0[1] + 2 * (p3[1] - p0[1]) / 3], "p3": list(p3)}


def square(cx, cy, side):
    h = side / 2
    corners = [(cx - h, cy - h), (cx + h, cy - h), (cx + h, cy + h), (cx - h, cy + h)]
    return [line(corners[i], corners[(i + 1) % 4]) for i in range(4)]


def obj(oid, style, segments, closed, colour):
    return {"id": oid, "name": "Object %d" % (oid + 1), "visible": True, "stitch_style": style,
            "segments": segments, "node_modes": ["Sharp"] * len(segments), "meta_nodes": [],
            "anchor_props": [PROPS] * len(segments), "thread_color": colour, "thread_color_source": None,
            "closed": closed, "fill_center": None, "start_point": None, "end_point": None,
            "extra_subpaths": [], "manual_points": [], "shape": None, "random_seed": 2654435769,
            "generator_id": None, "tie_override": None, "force_trim_after": False}


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    selected = int(sys.argv[3]) if len(sys.argv) > 3 else None
    side = max(1, math.ceil(math.sqrt(count)))
    fill = {"Fill": {"algorithm": {"Parallel": {"spacing_mm": 0.4, "angle_deg": 0.0}},
                     "inset_mm": 0.0, "use_inset": False}}
    running = {"Running": {"spacing_mm": 2.5, "random_fraction": 0.0,
                           "redwork": {"enabled": False, "join_gap_mm": 0.5, "split_at_crossings": True}}}
    zigzag = {"Zigzag": {"spacing_mm": 0.4, "width_mm": 2.0}}
    objects = []
    for i in range(count):
        cx, cy = (i % side) * 6.0, (i // side) * 6.0
        kind = i % 4
        if kind < 2:
            o = obj(i, fill, square(cx, cy, 2.0 + (i % 7) * 0.5), True, [200, 40, 40])
        elif kind == 2:
            o = obj(i, running, [line((cx - 2.5, cy), (cx + 2.5, cy + 1.0))], False, [30, 90, 180])
        else:
            o = obj(i, zigzag, [line((cx - 2.5, cy - 1.0), (cx + 2.5, cy))], False, [40, 140, 60])
        objects.append(o)
    design = {
        "version": 35, "selected_idx": selected, "objects": objects, "references": [], "hoops": [],
        "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
        "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                              "repeats": 2},
                     "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False},
    }
    with open(path, "w") as f:
        json.dump(design, f)


if __name__ == "__main__":
    main()
