"""Writes a folder of X core fonts for the virtual X server.

    x_core_font.py <folder>

A desktop's X server has core fonts (a package such as xfonts-base or
fonts-urw-base35 brings some), and SDL's own message box needs one; a bare
test machine may have none. The window scripts start the server with the
font path they choose: with this folder in it the server has core fonts
whatever the machine has installed, without it none.

The fonts are plain bitmap fonts in BDF, medium upright normal width at 12
points (what SDL's box asks for), once in ISO 10646 and once in ISO 8859-1
encoding. Each glyph is an outlined box: the scripts find boxes by their
window names and answer them with keys, they never read the letters.
"""
import os
import sys

WIDTH, HEIGHT, DESCENT = 7, 12, 2
# Printable ASCII, Latin-1 and the punctuation the editor's messages use.
LATIN1 = [c for c in range(32, 127)] + [c for c in range(160, 256)]
EXTRA = [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2192, 0xFFFD]


def glyph(code):
    rows = []
    for y in range(HEIGHT):
        if code == 32 or code == 160 or y < 2 or y >= HEIGHT - 1:
            bits = 0
        elif y in (2, HEIGHT - 2):
            bits = 0b0111110
        else:
            bits = 0b0100010
        rows.append("%02X" % (bits << 1))
    return rows


def bdf(encoding, codes):
    name = "-tolvane-box-medium-r-normal--12-120-75-75-c-70-" + encoding
    out = [
        "STARTFONT 2.1",
        "FONT " + name,
        "SIZE 12 75 75",
        "FONTBOUNDINGBOX %d %d 0 %d" % (WIDTH, HEIGHT, -DESCENT),
        "STARTPROPERTIES 4",
        "FONT_ASCENT %d" % (HEIGHT - DESCENT),
        "FONT_DESCENT %d" % DESCENT,
        "DEFAULT_CHAR 32",
        "SPACING \"C\"",
        "ENDPROPERTIES",
        "CHARS %d" % len(codes),
    ]
    for code in codes:
        out += [
            "STARTCHAR U+%04X" % code,
            "ENCODING %d" % code,
            "SWIDTH 560 0",
            "DWIDTH %d 0" % WIDTH,
            "BBX %d %d 0 %d" % (WIDTH, HEIGHT, -DESCENT),
            "BITMAP",
        ] + glyph(code) + ["ENDCHAR"]
    out.append("ENDFONT")
    return name, "\n".join(out) + "\n"


def main(folder):
    os.makedirs(folder, exist_ok=True)
    entries = []
    for file, encoding, codes in (("box-iso10646.bdf", "iso10646-1", LATIN1 + EXTRA),
                                  ("box-iso8859.bdf", "iso8859-1", LATIN1)):
        name, text = bdf(encoding, codes)
        with open(os.path.join(folder, file), "w") as f:
            f.write(text)
        entries.append("%s %s" % (file, name))
    with open(os.path.join(folder, "fonts.dir"), "w") as f:
        f.write("%d\n%s\n" % (len(entries), "\n".join(entries)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
