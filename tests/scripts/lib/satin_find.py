"""Questions about a window screenshot of the editor (a binary PPM, window
points), asked by the scripts that drive the satin conversion window:

    satin_find.py <shot.ppm> <question> [arguments]

  full_buttons  the top and bottom rows of each full-width button of the
                side panel, top down: rows whose run of the button colour
                from the panel's right edge inwards is at least 190 long
                (the labels sit at the left; half- and third-width buttons
                are shorter)
  step_buttons  the centres "x y" of the buttons on the lowest row of two
                or more buttons in the conversion window's right column
  bar <x> <y>   pixels of the bar's blue around that point
  dimmed        whether the side panel's empty lower part is dimmed (a
                window is open over the editor)
"""
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
at = lambda x, y: tuple(px[(y * w + x) * 3:(y * w + x) * 3 + 3])
BUTTON = (245, 239, 230)
what = sys.argv[2]
if what == "full_buttons":
    panel = int(sys.argv[3])
    top = None
    for y in range(100, h - 40):
        run = 0
        for x in range(w - 4, panel, -1):
            if at(x, y) == BUTTON:
                run += 1
            elif run:
                break
        if run >= 190 and top is None:
            top = y
        if run < 190 and top is not None:
            print(top, y - 1)
            top = None
elif what == "step_buttons":
    sys.path.insert(0, sys.argv[3])
    from dialog_panel import button_runs
    # Right of the canvas, whose fabric colour is close to the buttons'.
    x0 = w * 3 // 4 + 50
    rows = []
    for y in range(90, h - 60):
        runs = button_runs([at(x, y) for x in range(x0, w - 30)])
        if len(runs) >= 2:
            rows.append((y, runs))
    if rows:
        # The lowest band of such rows: the buttons are told apart just
        # above its bottom (below the labels, which split a row's runs) and
        # pressed at its middle.
        last = len(rows) - 1
        first = last
        while first > 0 and rows[first - 1][0] == rows[first][0] - 1:
            first -= 1
        y = (rows[first][0] + rows[last][0]) // 2
        for a, b in rows[max(first, last - 2)][1]:
            print(x0 + (a + b) // 2, y)
elif what == "bar":
    cx, cy = int(sys.argv[3]), int(sys.argv[4])
    n = 0
    for y in range(cy - 20, cy + 20):
        for x in range(cx - 60, cx + 60):
            r, g, b = at(x, y)
            n += b > 120 and b > r + 60 and b > g + 40
    print(n)
elif what == "dimmed":
    print(1 if sum(at(w - 15, h - 120)) < 3 * 235 else 0)
