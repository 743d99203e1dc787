#!/usr/bin/env python3
"""Writes the sample files that zda-dump analyses when it is given no file.

sample.tga  a small TGA 2.0 file: identification field, colour map, run-length encoded
            colour-mapped image data, developer area with one field, extension area with a
            postage stamp, footer.
sample.ras  a small Sun raster file: header, equal-RGB colour map, image data.

The output is the same on every run. --check compares the committed files with what the script
would write and fails when they differ.
"""

import argparse
import pathlib
import struct
import sys

# Colour map of both samples: black, red, green, blue.
PALETTE_RGB = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]

# The 8 x 4 image, as colour indices, top row first.
PIXELS = [
    [1, 1, 1, 1, 1, 1, 1, 1],
    [0, 1, 2, 3, 3, 3, 3, 3],
    [2, 2, 2, 2, 2, 2, 2, 2],
    [3, 2, 1, 0, 3, 2, 1, 0],
]
WIDTH = len(PIXELS[0])
HEIGHT = len(PIXELS)

TGA_EXTENSION_SIZE = 495
TGA_SIGNATURE = b"TRUEVISION-XFILE.\0"


def padded(text: bytes, size: int) -> bytes:
    """A fixed-size text field: the text, then NULs."""
    assert len(text) < size
    return text + b"\0" * (size - len(text))


def rle_row(row):
    """One scan line as TGA run-length packets that never cross the line: runs of equal indices
    become run-length packets, everything else raw packets."""
    packets = b""
    at = 0
    while at < len(row):
        run = 1
        while at + run < len(row) and row[at + run] == row[at] and run < 128:
            run += 1
        if run >= 2:
            packets += bytes([0x80 | (run - 1), row[at]])
            at += run
            continue
        start = at
        while at < len(row) and (at + 1 == len(row) or row[at + 1] != row[at]) and at - start < 128:
            at += 1
        packets += bytes([at - start - 1]) + bytes(row[start:at])
    return packets


def make_tga() -> bytes:
    image_id = b"zda-dump sample"
    color_map = b"".join(bytes((b, g, r)) for r, g, b in PALETTE_RGB)  # entries are B, G, R
    header = struct.pack(
        "<BBBHHBHHHHBB",
        len(image_id),     # ID length
        1,                 # colour map type: a colour map is present
        9,                 # image type: run-length encoded, colour-mapped
        0,                 # first entry index
        len(PALETTE_RGB),  # colour map length
        24,                # colour map entry size in bits
        0,                 # X origin
        0,                 # Y origin
        WIDTH,             # width
        HEIGHT,            # height
        8,                 # pixel depth: one byte of colour index
        0x20,              # image descriptor: no attribute bits, origin upper left
    )
    image_data = b"".join(rle_row(row) for row in PIXELS)
    body = header + image_id + color_map + image_data

    # Developer area: one field, then the directory that points to it.
    developer_field = padded(b"make_samples", 16)
    field_offset = len(body)
    directory_offset = field_offset + len(developer_field)
    directory = struct.pack("<H", 1) + struct.pack("<HII", 1000, field_offset, len(developer_field))
    body += developer_field + directory

    extension_offset = len(body)
    postage_stamp_offset = extension_offset + TGA_EXTENSION_SIZE
    extension = b"".join([
        struct.pack("<H", TGA_EXTENSION_SIZE),                     # extension size
        padded(b"zda-dump sample generator", 41),                  # author name
        padded(b"A small TGA 2.0 file with every optional part.", 324),  # author comments
        struct.pack("<6H", 6, 1, 2024, 12, 30, 0),                 # month, day, year, h, min, s
        padded(b"samples", 41),                                    # job name/ID
        struct.pack("<3H", 0, 0, 1),                               # job time: h, min, s
        padded(b"make_samples.py", 41),                            # software ID
        struct.pack("<HB", 100, ord("a")),                         # software version 1.00a
        bytes((0, 0, 0, 0)),                                       # key colour A, R, G, B
        struct.pack("<HH", 1, 1),                                  # pixel aspect ratio 1:1
        struct.pack("<HH", 22, 10),                                # gamma 2.2
        struct.pack("<I", 0),                                      # colour correction offset
        struct.pack("<I", postage_stamp_offset),                   # postage stamp offset
        struct.pack("<I", 0),                                      # scan line offset
        bytes((0,)),                                               # attributes type: no alpha
    ])
    assert len(extension) == TGA_EXTENSION_SIZE
    # Postage stamp: its width and height, then uncompressed pixels in the image's depth; every
    # second pixel of every second row.
    stamp_rows = [row[::2] for row in PIXELS[::2]]
    postage_stamp = bytes((len(stamp_rows[0]), len(stamp_rows))) + b"".join(
        bytes(row) for row in stamp_rows)
    body += extension + postage_stamp

    footer = struct.pack("<II", extension_offset, directory_offset) + TGA_SIGNATURE
    return body + footer


def make_sun_raster() -> bytes:
    color_map = bytes(r for r, _, _ in PALETTE_RGB) + bytes(g for _, g, _ in PALETTE_RGB) + bytes(
        b for _, _, b in PALETTE_RGB)  # equal RGB: all reds, then greens, then blues
    image_data = b"".join(bytes(row) for row in PIXELS)  # rows of 8 bytes need no padding
    header = struct.pack(
        ">8I",
        0x59A66A95,        # magic number, stored big-endian
        WIDTH,             # width
        HEIGHT,            # height
        8,                 # depth
        len(image_data),   # length of the image data
        1,                 # type: RT_STANDARD
        1,                 # map type: RMT_EQUAL_RGB
        len(color_map),    # map length in bytes
    )
    return header + color_map + image_data


SAMPLES = {"sample.tga": make_tga, "sample.ras": make_sun_raster}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", type=pathlib.Path, default=pathlib.Path(__file__).parent,
                        help="where to write the samples (default: beside this script)")
    parser.add_argument("--check", action="store_true",
                        help="compare the files in --out-dir with what would be written")
    args = parser.parse_args()
    stale = []
    for name, make in SAMPLES.items():
        path = args.out_dir / name
        data = make()
        if args.check:
            if not path.is_file() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.write_bytes(data)
            print(f"{path}: {len(data)} bytes")
    if stale:
        print("out of date: " + ", ".join(stale) + " (run samples/make_samples.py)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
