"""Writes the small pictures the window tests open, as 8-bit RGBA PNG files.

    from png_picture import write_png
    write_png(path, rows)

`rows` runs from the top, each a list of pixels left to right: an (r, g, b)
triple for an opaque pixel or None for a transparent one. Scripts reach this
file with PYTHONPATH set to this folder.
"""
import struct
import zlib


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(v for c in row for v in ((*c, 255) if c else (0, 0, 0, 0))) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
