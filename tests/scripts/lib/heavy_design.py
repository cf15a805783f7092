"""Writes a heavy design for the window tests: a fill whose outline and hole
are wavy rings of many curved segments, optionally with a reference picture
of 12000 x 9000 pixels (a solid blue PNG written row by row: cheap to make,
slow to decode) beside it.

    heavy_design.py <folder> [--segments N] [--spacing MM] [--picture]

writes <folder>/heavy.tlvds (and <folder>/huge.png with --picture). Each
ring has N segments (2000 by default); the fill's rows are MM apart (0.4).
"""
import argparse
import json
import math
import os
import struct
import zlib


def write_picture(path, w=12000, h=9000):
    row = b"\x00" + bytes((0, 80, 255)) * w
    comp = zlib.compressobj(1)
    data = bytearray()
    for _ in range(h):
        data += comp.compress(row)
    data += comp.flush()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", bytes(data)))
        f.write(chunk(b"IEND", b""))


def ring(cx, cy, r, n, ccw):
    def at(i):
        a = (1 if ccw else -1) * 2 * math.pi * i / n
        rr = r + 0.6 * math.sin(i * 1.7)
        return (cx + rr * math.cos(a), cy + rr * math.sin(a))

    segs = []
    for i in range(n):
        p0, p3 = at(i), at(i + 1)
        mx, my = (p0[0] + p3[0]) / 2, (p0[1] + p3[1]) / 2
        ox, oy = cx + (mx - cx) * 1.003, cy + (my - cy) * 1.003
        segs.append({"p0": list(p0), "p1": [(p0[0] + 2 * ox) / 3, (p0[1] + 2 * oy) / 3],
                     "p2": [(p3[0] + 2 * ox) / 3, (p3[1] + 2 * oy) / 3], "p3": list(p3)})
    return segs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--segments", type=int, default=2000)
    parser.add_argument("--spacing", type=float, default=0.4)
    parser.add_argument("--picture", action="store_true")
    args = parser.parse_args()

    references = []
    if args.picture:
        picture = os.path.join(args.folder, "huge.png")
        write_picture(picture)
        references.append({"path": picture, "opacity": 1.0, "position_mm": [-40.0, 0.0], "scale": [0.01, 0.01],
                           "rotation": 0.0, "visible": True, "above_stitches": False})

    props = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
    outline, hole = ring(30, 0, 25, args.segments, True), ring(30, 0, 10, args.segments, False)
    fill = {
        "id": 1, "name": "Curved fill", "visible": True,
        "stitch_style": {"Fill": {"algorithm": {"Parallel": {"spacing_mm": args.spacing, "angle_deg": 30.0}},
                                  "inset_mm": 0.0, "use_inset": False}},
        "segments": outline, "node_modes": ["Smooth"] * len(outline), "meta_nodes": [],
        "anchor_props": [props] * len(outline), "thread_color": [220, 30, 30], "thread_color_source": None,
        "closed": True, "fill_center": None, "start_point": None, "end_point": None,
        "extra_subpaths": [{"segments": hole, "node_modes": ["Smooth"] * len(hole), "meta_nodes": [],
                            "anchor_props": [props] * len(hole), "closed": True}],
        "manual_points": [], "shape": None, "random_seed": 2654435769, "generator_id": None,
        "tie_override": None, "force_trim_after": False,
    }
    design = {
        "version": 35, "selected_idx": None, "objects": [fill], "references": references,
        "hoops": [], "branch_groups": [], "text_boxes": [], "embedded_fonts": [], "generators": [],
        "settings": {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4,
                              "repeats": 2},
                     "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False},
    }
    with open(os.path.join(args.folder, "heavy.tlvds"), "w") as f:
        json.dump(design, f)


if __name__ == "__main__":
    main()
