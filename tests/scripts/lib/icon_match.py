"""How well a screenshot region shows one of the editor's icons.

icon_match.py <shot.ppm> <icon> <size> <x0> <y0> <x1> <y1>

The icon is drawn here from its geometry (the same 24-unit pictures the
editor compiles in) at <size> x <size> pixels, 4 x 4 samples a pixel, and
compared with every <size> x <size> window whose top-left corner lies in
[x0, x1 - size] x [y0, y1 - size]: the normalised correlation between the
icon's coverage and the window's darkness. Prints the best, -1 when nothing
could be compared. An icon drawn dark on a light button scores near 1; a
text label or an empty button scores low.
"""
import math
import sys


def arc(cx, cy, r, a0, a1, n=24):
    return [(cx + r * math.cos(a0 + (a1 - a0) * k / n), cy + r * math.sin(a0 + (a1 - a0) * k / n)) for k in range(n + 1)]


def rounded_rect(x, y, w, h, r):
    """The outline of a rectangle with rounded corners, closed."""
    q = math.pi / 2
    pts = (arc(x + w - r, y + r, r, -q, 0, 6) + arc(x + w - r, y + h - r, r, 0, q, 6)
           + arc(x + r, y + h - r, r, q, 2 * q, 6) + arc(x + r, y + r, r, 2 * q, 3 * q, 6))
    return pts + pts[:1]


def dashed(points, on, off):
    """The dashes of a polyline drawn with the dash pattern (on, off)."""
    out, dash, left, drawing = [], [points[0]], on, True
    for a, b in zip(points, points[1:]):
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        t = 0.0
        while length - t > left:
            t += left
            p = (a[0] + (b[0] - a[0]) * t / length, a[1] + (b[1] - a[1]) * t / length)
            if drawing:
                out.append(dash + [p])
            dash, drawing = [p], not drawing
            left = on if drawing else off
        left -= length - t
        if drawing:
            dash.append(b)
    if drawing and len(dash) > 1:
        out.append(dash)
    return out


Q = math.pi / 2
# The two rounded squares of Duplicate and Copy.
SQUARES = [
    rounded_rect(8.5, 8.5, 12, 12, 2),
    [(15.5, 8.5), (15.5, 5.5)] + arc(13.5, 5.5, 2, 0, -Q, 6)[1:] + [(5.5, 3.5)]
    + arc(5.5, 5.5, 2, -Q, -2 * Q, 6)[1:] + [(3.5, 13.5)]
    + arc(5.5, 13.5, 2, 2 * Q, Q, 6)[1:] + [(8.5, 15.5)],
]
# The dashed frame of Select all and Deselect.
FRAME = [
    [(4, 7), (4, 5)] + arc(5, 5, 1, 2 * Q, 3 * Q, 4)[1:] + [(7, 4)], [(10.5, 4), (13.5, 4)],
    [(17, 4), (19, 4)] + arc(19, 5, 1, -Q, 0, 4)[1:] + [(20, 7)], [(20, 10.5), (20, 13.5)],
    [(20, 17), (20, 19)] + arc(19, 19, 1, 0, Q, 4)[1:] + [(17, 20)], [(13.5, 20), (10.5, 20)],
    [(7, 20), (5, 20)] + arc(5, 19, 1, Q, 2 * Q, 4)[1:] + [(4, 17)], [(4, 13.5), (4, 10.5)],
]

# Stroked pictures: polylines and the stroke width; filled ones: polygons.
ICONS = {
    # The command bar's undo: an arrow hooking back to the left.
    "undo": ("stroke", 1.5, [
        [(9, 14), (4, 9), (9, 4)],
        [(4, 9), (14.5, 9)] + arc(14.5, 14.5, 5.5, -Q, Q)[1:] + [(11, 20)],
    ]),
    # Redo: the undo arrow mirrored.
    "redo": ("stroke", 1.5, [
        [(15, 14), (20, 9), (15, 4)],
        [(20, 9), (9.5, 9)] + arc(9.5, 14.5, 5.5, -Q, -3 * Q)[1:] + [(13, 20)],
    ]),
    # Finish: a tick.
    "finish": ("stroke", 1.5, [[(4.5, 12.5), (9.5, 17.5), (19.5, 6.5)]]),
    # Delete: a bin with a lid, its handle and two grooves.
    "delete": ("stroke", 1.5, [
        [(4, 6.5), (20, 6.5)], [(9.5, 6.5), (9.5, 4.5), (14.5, 4.5), (14.5, 6.5)],
        [(6, 6.5), (7, 20), (17, 20), (18, 6.5)], [(10, 10.5), (10, 16)], [(14, 10.5), (14, 16)],
    ]),
    # Duplicate: two overlapping rounded squares, a plus in the front one.
    "duplicate": ("stroke", 1.5, SQUARES + [[(14.5, 11.5), (14.5, 17.5)], [(11.5, 14.5), (17.5, 14.5)]]),
    # Copy: the two squares alone.
    "copy": ("stroke", 1.5, SQUARES),
    # Paste: a clipboard with its clip and two lines of text.
    "paste": ("stroke", 1.5, [
        [(8.5, 5), (6.5, 5)] + arc(6.5, 6.5, 1.5, -Q, -2 * Q, 6)[1:] + [(5, 19.5)]
        + arc(6.5, 19.5, 1.5, 2 * Q, Q, 6)[1:] + [(17.5, 21)] + arc(17.5, 19.5, 1.5, Q, 0, 6)[1:] + [(19, 6.5)]
        + arc(17.5, 6.5, 1.5, 0, -Q, 6)[1:] + [(15.5, 5)],
        rounded_rect(8.5, 3, 7, 4, 1), [(9, 12), (15, 12)], [(9, 16), (13, 16)],
    ]),
    # Select all: the dashed frame around a small square.
    "select_all": ("stroke", 1.5, FRAME + [rounded_rect(8, 8, 8, 8, 1)]),
    # Deselect: the dashed frame around a cross.
    "deselect": ("stroke", 1.5, FRAME + [[(9, 9), (15, 15)], [(15, 9), (9, 15)]]),
    # Keep ratio: a small square, a dashed large one around it and an arrow
    # from one's corner to the other's.
    "keep_ratio": ("stroke", 1.5, [rounded_rect(3.5, 10.5, 10, 10, 1.5)] + dashed(
        [(3.5, 7.5), (3.5, 5)] + arc(5, 5, 1.5, 2 * Q, 3 * Q, 6)[1:] + [(19, 3.5)] + arc(19, 5, 1.5, -Q, 0, 6)[1:]
        + [(20.5, 19)] + arc(19, 19, 1.5, 0, Q, 6)[1:] + [(16.5, 20.5)], 2, 2.5)
        + [[(11, 13), (18, 6)], [(13.5, 6), (18, 6), (18, 10.5)]]),
    # Fit: four corner brackets with arrows pointing out.
    "fit": ("stroke", 1.5, [
        [(4, 9), (4, 4), (9, 4)], [(4, 4), (9.5, 9.5)],
        [(15, 4), (20, 4), (20, 9)], [(20, 4), (14.5, 9.5)],
        [(20, 15), (20, 20), (15, 20)], [(20, 20), (14.5, 14.5)],
        [(9, 20), (4, 20), (4, 15)], [(4, 20), (9.5, 14.5)],
    ]),
    # The playback controls.
    "play": ("fill", 0, [[(7, 4), (20, 12), (7, 20)]]),
    "pause": ("fill", 0, [[(6, 5), (10, 5), (10, 19), (6, 19)], [(14, 5), (18, 5), (18, 19), (14, 19)]]),
    "step_back": ("fill", 0, [[(5, 5), (8, 5), (8, 19), (5, 19)], [(19, 5), (19, 19), (9, 12)]]),
    "step_forward": ("fill", 0, [[(5, 5), (15, 12), (5, 19)], [(16, 5), (19, 5), (19, 19), (16, 19)]]),
}


def seg_dist(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def inside(px, py, poly):
    c = False
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            c = not c
    return c


def coverage(name, size):
    kind, width, shapes = ICONS[name]
    s = 24.0 / size
    out = []
    for j in range(size):
        for i in range(size):
            hit = 0
            for sj in range(4):
                for si in range(4):
                    x, y = (i + (si + 0.5) / 4) * s, (j + (sj + 0.5) / 4) * s
                    if kind == "stroke":
                        on = any(seg_dist(x, y, p[k], p[k + 1]) <= width / 2 for p in shapes for k in range(len(p) - 1))
                    else:
                        on = any(inside(x, y, p) for p in shapes)
                    hit += on
            out.append(hit / 16.0)
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    parts = data.split(maxsplit=4)
    w, h, px = int(parts[1]), int(parts[2]), parts[4]
    size = int(sys.argv[3])
    x0, y0, x1, y1 = map(int, sys.argv[4:8])
    icon = coverage(sys.argv[2], size)
    mi = sum(icon) / len(icon)
    di = [v - mi for v in icon]
    ni = math.sqrt(sum(v * v for v in di))
    dark = lambda x, y: 255 - sum(px[(y * w + x) * 3:(y * w + x) * 3 + 3]) / 3.0
    best = -1.0
    for oy in range(max(0, y0), min(h, y1) - size + 1):
        for ox in range(max(0, x0), min(w, x1) - size + 1):
            win = [dark(ox + k % size, oy + k // size) for k in range(size * size)]
            mw = sum(win) / len(win)
            dw = [v - mw for v in win]
            nw = math.sqrt(sum(v * v for v in dw))
            if nw > 0 and ni > 0:
                best = max(best, sum(a * b for a, b in zip(di, dw)) / (ni * nw))
    print("%.3f" % best)


main()
