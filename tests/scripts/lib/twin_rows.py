"""Two rows of a list that differ in their names only, in a screenshot.

    twin_rows.py <shot> <X> <Y> <W> <H> <left> <top> <right> <bottom> [split]

looks inside the panel (left, top, right, bottom in window points, as
dialog_panel.py box prints it) for two lines of text whose right-hand part,
from `split` points past the panel's left edge (default 380: the file
chooser's size and date columns), is drawn pixel for pixel alike, and
prints "names differ" when the left-hand parts of those two lines differ,
"names alike" when they are drawn alike too. The exit status is 1 when no
such two lines are shown.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_panel import Window  # noqa: E402


def dark(c):
    return c is not None and (c[0] * 299 + c[1] * 587 + c[2] * 114) < 128 * 1000


def bands(flags, top):
    """Runs of consecutive rows whose flag is set, as (first, last)."""
    out, start = [], None
    for i, f in enumerate(flags + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            out.append((top + start, top + i - 1))
            start = None
    return out


def main(argv):
    shot = argv[1]
    X, Y, W, H, left, top, right, bottom = (int(v) for v in argv[2:10])
    split = left + (int(argv[10]) if len(argv) > 10 else 380)
    win = Window(shot, X, Y, W, H)
    inner_l, inner_r = left + 4, right - 4
    lines = bands([any(dark(c) for c in win.row(y, split, inner_r)) for y in range(top, bottom)], top)
    for i, a in enumerate(lines):
        for b in lines[i + 1:]:
            if b[1] - b[0] != a[1] - a[0]:
                continue
            pitch = b[0] - a[0]
            if any(win.row(y, split, inner_r) != win.row(y + pitch, split, inner_r) for y in range(a[0], a[1] + 1)):
                continue
            # The names, with some room above and below the size column's
            # letters (a name's letters may stand taller), short of the
            # other row.
            reach = max(0, min(4, (pitch - (a[1] - a[0]) - 1) // 2))
            ys = range(a[0] - reach, a[1] + reach + 1)
            names_a = [win.row(y, inner_l, split) for y in ys]
            names_b = [win.row(y + pitch, inner_l, split) for y in ys]
            if not any(dark(c) for r in names_a for c in r) or not any(dark(c) for r in names_b for c in r):
                continue
            print("names differ" if names_a != names_b else "names alike")
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
