#!/usr/bin/env python3
"""Draws the plug-in's icon and writes it as a Windows .ico file.

The picture: a framed landscape (sky, sun, two hills) with a magnifying glass over its corner,
for a plug-in that looks into image files. It is drawn once on a 32-unit grid and sampled at
32x32 and 16x16 pixels, both with the 16 standard VGA colours (4 bits per pixel) and a
transparency mask.

Usage: make_icon.py OUTPUT.ico
"""

import struct
import sys

# The 16 standard VGA colours as (red, green, blue), in palette order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, DARK_GREEN, OLIVE, NAVY, DARK_GREY = 0, 2, 3, 4, 8
GREEN, YELLOW, BLUE, CYAN, WHITE = 10, 11, 12, 14, 15
TRANSPARENT = None

GRID = 32.0


def colour_at(x, y):
    """The palette index at a point of the 32-unit grid, or TRANSPARENT."""
    # Magnifying glass in the lower right, drawn over everything else.
    lens_x, lens_y = 21.0, 20.0
    lens = (x - lens_x) ** 2 + (y - lens_y) ** 2
    handle = x >= 25.0 and y >= 24.0 and abs((x - 25.0) - (y - 24.0)) <= 2.0 and x < 31.0
    if handle:
        return DARK_GREY
    if 25.0 <= lens < 42.0:
        return NAVY
    if lens < 25.0:
        return WHITE if (x - lens_x) + (y - lens_y) < -3.0 else CYAN
    # The framed picture.
    if not (1.0 <= x < 27.0 and 3.0 <= y < 25.0):
        return TRANSPARENT
    if x < 3.0 or x >= 25.0 or y < 5.0 or y >= 23.0:
        return OLIVE
    if (x - 18.0) ** 2 + (y - 9.0) ** 2 < 9.0:
        return YELLOW
    if y >= 16.0 + 0.8 * abs(x - 16.0):  # the near hill
        return GREEN
    if y >= 11.0 + 1.1 * abs(x - 8.0):  # the far hill
        return DARK_GREEN
    return BLUE  # sky


def draw(size):
    """Rows of palette indexes, top row first."""
    scale = GRID / size
    return [[colour_at((col + 0.5) * scale, (row + 0.5) * scale) for col in range(size)]
            for row in range(size)]


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def image_bytes(size):
    """One icon image: BITMAPINFOHEADER, palette, 4-bit colour rows, 1-bit mask rows."""
    pixels = draw(size)
    colour_rows = []
    mask_rows = []
    for row in reversed(pixels):  # bitmaps are stored bottom row first
        indexes = [BLACK if p is TRANSPARENT else p for p in row]
        colour_rows.append(padded(bytes((indexes[i] << 4) | indexes[i + 1]
                                        for i in range(0, size, 2))))
        mask = bytearray((size + 7) // 8)
        for col, p in enumerate(row):
            if p is TRANSPARENT:
                mask[col // 8] |= 0x80 >> (col % 8)
        mask_rows.append(padded(bytes(mask)))
    bits = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII",
                         40,         # header size
                         size,       # width
                         size * 2,   # height of colour and mask together
                         1,          # planes
                         4,          # bits per pixel
                         0,          # no compression
                         len(bits),  # image bytes
                         0, 0,       # no resolution
                         16,         # colours used
                         0)          # all colours important
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bits


def icon_file(sizes):
    images = [image_bytes(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))  # reserved, type icon, count
    offset = len(directory) + 16 * len(images)
    for size, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII",
                                 size % 256,  # width
                                 size % 256,  # height
                                 16,          # colours
                                 0,           # reserved
                                 1,           # planes
                                 4,           # bits per pixel
                                 len(image),  # bytes of the image
                                 offset)      # where it starts
        offset += len(image)
    return directory + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file([32, 16]))


if __name__ == "__main__":
    main()
