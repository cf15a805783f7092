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
    dialog_panel.py bottom_buttons <shot> <X> <Y> <W> <H> [min_width]
        the same, read along the buttons' lower edge, below their labels, so
        that a dialog with one wide button ("OK") reads as one button; exit
        status 1 when the panel has none

(X, Y) is the window's place in the shot, W x H its size; the exit status is
1 when no panel (or no row of at least two buttons) is shown.
"""
import subprocess
import sys

PANEL, BUTTON = (251, 246, 238), (245, 239, 230)


class Window:
    """The editor's window cut out of a screenshot, decoded once: a dialog
    search reads hundreds of rows, and decoding the whole shot for each of
    them took seconds on a loaded machine."""

    def __init__(self, shot, X, Y, W, H):
        data = subprocess.run(["convert", shot, "-crop", f"{W}x{H}+{X}+{Y}", "+repage", "-depth", "8", "ppm:-"],
                              capture_output=True, check=True).stdout
        # A binary PPM: "P6", width, height and the largest value, each
        # followed by one white space, then the pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        self.w, self.h = int(fields[1]), int(fields[2])
        self.data = data[pos + 1:]

    def at(self, x, y):
        """The colour at window point (x, y), None outside the shot."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return None
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, y, left=0, right=None):
        """The colours of row y from x = left up to (not including) right,
        black outside the shot."""
        right = self.w if right is None else right
        return [self.at(x, y) or (0, 0, 0) for x in range(left, right)]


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


def panel_box(win, W, H, min_width=200):
    # The window's middle row, or the nearest row that crosses the panel
    # itself when a control of the dialog (a text field, a preview) covers
    # the middle.
    for dy in [0] + [s * k for k in range(16, 161, 16) for s in (-1, 1)]:
        row = win.row(H // 2 + dy, 0, W)
        span = extent([x for x, c in enumerate(row) if near(c, PANEL)], W // 2)
        if span and span[1] - span[0] >= min_width:
            break
    else:
        return None
    left, right = span
    col = [win.at(left + 3, y) for y in range(H)]
    span = extent([y for y, c in enumerate(col) if c is not None and near(c, PANEL)], H // 2)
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


def button_row(win, box):
    """The lowest row above the panel's bottom edge with two or more runs of
    the button colour: (y, [(start, end), ...]) with x from the panel's left."""
    left, top, right, bottom = box

    def runs_at(y):
        # One pixel past the panel's right edge reads as black, closing a
        # run that reaches it.
        return button_runs(win.row(y, left, right) + [(0, 0, 0)])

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


def bottom_button_row(win, box):
    """The lowest row above the panel's bottom edge with a run of the button
    colour, read below the labels: (y, [(start, end), ...])."""
    left, top, right, bottom = box

    def runs_at(y):
        return button_runs(win.row(y, left, right) + [(0, 0, 0)])

    for y in range(bottom - 6, top, -1):
        runs = runs_at(y)
        if runs:
            # A focused button's outline ends its colour a row or two above
            # the others' edge.
            found = (y, runs)
            for above in (y - 1, y - 2, y - 3):
                more = runs_at(above)
                if len(more) > len(found[1]):
                    found = (above, more)
            return found
    return None


def main(argv):
    what, shot = argv[1], argv[2]
    X, Y, W, H = map(int, argv[3:7])
    min_width = int(argv[7]) if len(argv) > 7 else 200
    win = Window(shot, X, Y, W, H)
    box = panel_box(win, W, H, min_width)
    if box is None:
        return 1
    if what == "box":
        print(*box)
        return 0
    found = bottom_button_row(win, box) if what == "bottom_buttons" else button_row(win, box)
    if found is None:
        return 1
    y, runs = found
    for a, b in runs:
        print(X + box[0] + (a + b) // 2, Y + y)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
