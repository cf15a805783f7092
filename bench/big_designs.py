"""Writes the large designs the memory and file-time measurements use.

    big_designs.py grid <file> [--objects N]
    big_designs.py pixels <file> [--side N] [--colours N]

grid: N objects (8,000 by default) on a 6 mm grid: every second one a
parallel-row fill of a square 2 to 5 mm across with rows 0.4 mm apart, every
fourth a running line, every fourth a zigzag 2 mm wide.

pixels: the part the pixel-art generator makes of a side x side picture in N
colours (256 x 256, 64 by default): one manual object of satin rows per
3 mm cell, 0.15 mm apart, turned every other cell, named as the generator
names them.
"""
import argparse
import json

PROPS = {"width_mm": None, "angle_deg": None, "interp": "Linear"}
SETTINGS = {"ties": {"tie_in": True, "tie_off": True, "pattern": "BackAndForth", "scale_mm": 0.4, "repeats": 2},
            "trim": {"after": "Auto", "jump_mm": 0.0}, "hoop_alignment_marks": False}


def line(a, b):
    return {"p0": list(a), "p1": [a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3],
            "p2": [a[0] + 2 * (b[0] - a[0]) / 3, a[1] + 2 * (b[1] - a[1]) / 3], "p3": list(b)}


def base_object(oid, name, style, segments, closed, colour):
    return {
        "id": oid, "name": name, "visible": True, "stitch_style": style,
        "segments": segments, "node_modes": ["Sharp"] * (len(segments) + (0 if closed else 1)),
        "meta_nodes": [], "anchor_props": [PROPS] * (len(segments) + (0 if closed else 1)),
        "thread_color": colour, "thread_color_source": None, "closed": closed, "fill_center": None,
        "start_point": None, "end_point": None, "extra_subpaths": [], "manual_points": [], "shape": None,
        "random_seed": 2654435769, "generator_id": None, "tie_override": None, "force_trim_after": False,
    }


def grid(count):
    side = 1
    while side * side < count:
        side += 1
    objects = []
    for i in range(count):
        x0 = (i % side) * 6.0 - side * 3.0
        y0 = (i // side) * 6.0 - side * 3.0
        colour = [40 + (i * 7) % 200, 90 + (i * 3) % 120, 160]
        kind = i % 4
        if kind in (0, 2):
            s = 2.0 + 3.0 * ((i * 37) % 100) / 99.0
            c = [(x0, y0), (x0 + s, y0), (x0 + s, y0 + s), (x0, y0 + s), (x0, y0)]
            segs = [line(c[k], c[k + 1]) for k in range(4)]
            style = {"Fill": {"algorithm": {"Parallel": {"spacing_mm": 0.4, "angle_deg": 30.0}},
                              "inset_mm": 0.0, "use_inset": False}}
            objects.append(base_object(i + 1, "Fill %d" % (i + 1), style, segs, True, colour))
        elif kind == 1:
            style = {"Running": {"spacing_mm": 2.5}}
            objects.append(base_object(i + 1, "Line %d" % (i + 1), style, [line((x0, y0 + 2), (x0 + 5, y0 + 3))],
                                       False, colour))
        else:
            style = {"Zigzag": {"spacing_mm": 0.4, "width_mm": 2.0}}
            objects.append(base_object(i + 1, "Zigzag %d" % (i + 1), style, [line((x0, y0 + 2), (x0 + 5, y0 + 2))],
                                       False, colour))
    return objects


def cell_rows(cx, cy, cell, spacing, vertical):
    m = max(int(round(cell / spacing)), 1)
    h = cell / 2
    pts = []
    for k in range(m + 1):
        along = -h + cell * k / m
        across = -h if k % 2 == 0 else h
        pts.append((cx + along, cy + across) if vertical else (cx + across, cy + along))
    return pts


def pixels(side, colours):
    """The objects as JSON texts (written as they are: a dictionary per
    object would make the large part take a minute)."""
    cell = 3.0
    half = side * cell / 2
    texts = []
    oid = 2
    for colour in range(colours):
        rgb = "[%d,%d,%d]" % ((colour * 53) % 256, (colour * 97) % 256, (colour * 151) % 256)
        first = True
        for cellno in range(colour, side * side, colours):
            r, c = divmod(cellno, side)
            x = (c + 0.5) * cell - half
            y = half - (r + 0.5) * cell
            pts = cell_rows(x, y, cell, 0.15, (r + c) % 2)
            points = ",".join('{"p":[%.4f,%.4f],"jump":%s}' % (p[0], p[1], "true" if first and k == 0 else "false")
                              for k, p in enumerate(pts))
            texts.append(
                '{"id":%d,"name":"PX r%d c%d","visible":true,"stitch_style":"Manual","segments":[],"node_modes":[],'
                '"meta_nodes":[],"anchor_props":[],"thread_color":%s,"thread_color_source":null,"closed":false,'
                '"fill_center":null,"start_point":null,"end_point":null,"extra_subpaths":[],"manual_points":[%s],'
                '"shape":null,"random_seed":2654435769,"generator_id":null,"tie_override":null,'
                '"force_trim_after":false}' % (oid, r, c, rgb, points))
            first = False
            oid += 1
    texts.reverse()
    return texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["grid", "pixels"])
    parser.add_argument("file")
    parser.add_argument("--objects", type=int, default=8000)
    parser.add_argument("--side", type=int, default=256)
    parser.add_argument("--colours", type=int, default=64)
    args = parser.parse_args()
    if args.kind == "grid":
        objects = [json.dumps(o, separators=(",", ":")) for o in grid(args.objects)]
    else:
        objects = pixels(args.side, args.colours)
    rest = {"references": [], "hoops": [], "branch_groups": [], "text_boxes": [], "embedded_fonts": [],
            "generators": [], "settings": SETTINGS}
    with open(args.file, "w") as f:
        f.write('{"version":35,"selected_idx":null,"objects":[')
        f.write(",".join(objects))
        f.write("],")
        f.write(json.dumps(rest, separators=(",", ":"))[1:])


if __name__ == "__main__":
    main()
