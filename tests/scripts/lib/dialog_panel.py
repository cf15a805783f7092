"""The dialog panel centred on the editor's window in a screenshot.

A modal dialog is drawn in the theme's window colour (251, 246, 238) around
the window's centre, its buttons in the button colour (245, 239, 230). The
toolbar and the side panel, dimmed behind it (and in the window's colour
before the dialog shows), stay out of the stretch found around the centre.

    dialog_panel.py box <shot> <X> <Y> <W> <H> [min_width]
        prints "left top right bottom" of the panel in window points
    dialog_panel.py buttons <shot> <X> <Y> <W> <H> [min_width]
        prints the screen points "x y" of the centres of the buttons on the
        panel's lowest row of buttons, left to right

(X, Y) is the window's place in the shot, W x H its size; the exit status is
1 when no panel (or no row of at least two buttons) is shown.
"""
import subprocess
import sys

PANEL, BUTTON = (251, 246, 238), (245, 239, 230)


def pixels(shot, w, h, x, y):
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    px = {}
    for line in out.splitlines()[1:]:
        pos, rest = line.split(":", 1)
        cx, cy = map(int, pos.split(","))
        rgb = rest.strip().split(")")[0].strip("(").split(",")[:3]
        px[(cx, cy)] = tuple(int(float(v)) for v in rgb)
    return px


def near(c, ref, tol=2):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def extent(hits, centre, gap=40):
    """The stretch of hits around `centre`, gaps (of text) up to `gap` allowed."""
    hits = sorted(hits)
    start = [v for v in hits if abs(v - centre) <= gap]
    if not start:
        return None
    lo = hi = start[0]
    for v in hits:
        if v > hi and v - hi <= gap:
            hi = v
    for v in reversed(hits):
        if v < lo and lo - v <= gap:
            lo = v
    return lo, hi


def panel_box(shot, X, Y, W, H, min_width=200):
    # The window's middle row, or the nearest row that crosses the panel
    # itself when a control of the dialog (a text field, a preview) covers
    # the middle.
    for dy in [0] + [s * k for k in range(16, 161, 16) for s in (-1, 1)]:
        row = pixels(shot, W, 1, X, Y + H // 2 + dy)
        span = extent([x for (x, _), c in row.items() if near(c, PANEL)], W // 2)
        if span and span[1] - span[0] >= min_width:
            break
    else:
        return None
    left, right = span
    col = pixels(shot, 1, H, X + left + 3, Y)
    span = extent([y for (_, y), c in col.items() if near(c, PANEL)], H // 2)
    if not span:
        return None
    return left, span[0], right, span[1]


def button_runs(line):
    """The runs (start, end) longer than 20 of the button colour in a line of
    pixels; `end` is the first pixel past the run."""
    runs, start = [], None
    for x, c in enumerate(line):
        on = near(c, BUTTON, 1)
        if on and start is None:
            start = x
        if not on and start is not None:
            if x - start > 20:
                runs.append((start, x))
            start = None
    return runs


def button_row(shot, X, Y, box):
    """The lowest row above the panel's bottom edge with two or more runs of
    the button colour: (y, [(start, end), ...]) with x from the panel's left."""
    left, top, right, bottom = box

    def runs_at(y):
        line = pixels(shot, right - left, 1, X + left, Y + y)
        return button_runs([line.get((x, 0), (0, 0, 0)) for x in range(right - left + 1)])

    for y in range(bottom - 6, top, -1):
        runs = runs_at(y)
        if len(runs) >= 2:
            # A button with the keyboard focus has an outline inside its
            # edge, so its colour ends a row or two above the others'; those
            # rows are still below the labels.
            found = (y, runs)
            for above in (y - 1, y - 2):
                more = runs_at(above)
                if len(more) > len(found[1]):
                    found = (above, more)
            return found
    return None


def main(argv):
    what, shot = argv[1], argv[2]
    X, Y, W, H = map(int, argv[3:7])
    min_width = int(argv[7]) if len(argv) > 7 else 200
    box = panel_box(shot, X, Y, W, H, min_width)
    if box is None:
        return 1
    if what == "box":
        print(*box)
        return 0
    found = button_row(shot, X, Y, box)
    if found is None:
        return 1
    y, runs = found
    for a, b in runs:
        print(X + box[0] + (a + b) // 2, Y + y)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
