"""The About window's update status line and its "Check for updates" button
in a screenshot.

    about_window.py <shot> <X> <Y>

The window opens at the toolkit's first place, window point (60, 60), 320
points wide, over the canvas. (X, Y) is the editor window's place in the
shot. Prints one line "button_x button_y state orange green": the screen
point of the button's centre; its state, "enabled" (the button colour
245, 239, 230) or "disabled" (that colour faded into the window's, as a
greyed button is drawn); and how many pixels above the button have the
status line's colours, orange (176, 96, 0) for an available update and
green (46, 139, 46) for the latest version, counted by hue. Exit status 1 when no button
is found.
"""
import subprocess
import sys

# Below the title bar, which is drawn in the button colour.
LEFT, TOP, WIDTH, HEIGHT = 62, 84, 316, 240
ENABLED = (245, 239, 230)
# 60 % of the button over the window colour (251, 246, 238).
DISABLED = (247, 242, 233)


def pixels(shot, X, Y):
    raw = subprocess.run(["convert", shot, "-crop", f"{WIDTH}x{HEIGHT}+{X + LEFT}+{Y + TOP}", "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return {(i % WIDTH, i // WIDTH): tuple(raw[3 * i:3 * i + 3]) for i in range(len(raw) // 3)}


def near(c, ref, tol):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def button(px, colour):
    """The first rows from the top holding more than 30 pixels of the colour
    that span 60 to 250 pixels (the label splits the button's colour into
    short runs): (x0, x1, y0, y1) of the button, or None."""
    rows = []
    for y in range(HEIGHT):
        xs = [x for x in range(WIDTH) if near(px.get((x, y), (0, 0, 0)), colour, 1)]
        if len(xs) > 30 and 60 < xs[-1] - xs[0] < 250:
            rows.append((y, xs[0], xs[-1]))
        elif rows:
            break
    if len(rows) < 8:
        return None
    return min(r[1] for r in rows), max(r[2] for r in rows), rows[0][0], rows[-1][0]


def main(argv):
    shot, X, Y = argv[1], int(argv[2]), int(argv[3])
    px = pixels(shot, X, Y)
    found, state = button(px, ENABLED), "enabled"
    if found is None:
        found, state = button(px, DISABLED), "disabled"
    if found is None:
        return 1
    x0, x1, y0, y1 = found
    above = [c for (x, y), c in px.items() if y < y0]
    # Anti-aliased text lies between its colour and the window's: counted
    # by hue, strong enough to stand out from the grey of the labels.
    orange = sum(r - b > 80 and r > g > b for r, g, b in above)
    green = sum(g - r > 40 and g - b > 40 for r, g, b in above)
    print(X + LEFT + (x0 + x1) // 2, Y + TOP + (y0 + y1) // 2, state, orange, green)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
