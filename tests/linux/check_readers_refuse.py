"""The rules of zda-dump --check whose severity is fail say that common readers refuse the file
(the rules table names the reader): each fixture here is refused by the readers its rule names and
taken by the others, the same file made sound is taken by both, and zda-dump --check fails the one
and passes the other. The readers are Debian's Pillow and ImageMagick (convert).

Usage: check_readers_refuse.py ZDA_DUMP PLUGIN
Skipped (77) without python3-pil or ImageMagick, except under CI=true.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77
FOOTER = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"


def skip(what):
    if os.environ.get("CI") == "true":
        print(f"FAIL: {what} is not installed (required when CI=true)", file=sys.stderr)
        sys.exit(1)
    print(f"SKIPPED: {what} is not installed")
    sys.exit(SKIPPED)


try:
    from PIL import Image
except ImportError:
    skip("python3-pil")
CONVERT = shutil.which("convert")
if CONVERT is None:
    skip("imagemagick")


def tga(color_map_type=0, image_type=2, width=2, height=2, map_length=0, entry_size=0,
        depth=24, data=b"", footer=True):
    header = struct.pack("<BBBHHBHHHHBB", 0, color_map_type, image_type, 0, map_length,
                         entry_size, 0, 0, width, height, depth, 0)
    return header + data + (FOOTER if footer else b"")


def ras(raster_type=1, map_type=0):
    # 4 x 2 pixels of 8 bits, Length 8, no map.
    return struct.pack(">8I", 0x59A66A95, 4, 2, 8, 8, raster_type, map_type, 0) + bytes(8)


# (rule, its fixture, the same file sound, the readers that refuse the fixture)
CASES = [
    ("tga-color-map-type-undefined",
     tga(color_map_type=2, map_length=2, entry_size=24, data=bytes(6 + 12)),
     tga(data=bytes(12)), {"pillow"}),
    # A run packet of 3 and one of 3 in an image of 4 x 1 pixels.
    ("tga-rle-pixels-past-image",
     tga(image_type=10, width=4, height=1, data=bytes([0x82, 1, 2, 3, 0x82, 4, 5, 6])),
     tga(image_type=10, width=4, height=1, data=bytes([0x82, 1, 2, 3, 0x80, 4, 5, 6])),
     {"pillow"}),
    ("tga-rle-pixels-past-image",
     tga(image_type=10, width=4, height=1, data=bytes([0x82, 1, 2, 3, 0x82, 4, 5, 6]),
         footer=False),
     tga(image_type=10, width=4, height=1, data=bytes([0x82, 1, 2, 3, 0x80, 4, 5, 6]),
         footer=False), {"pillow"}),
    ("ras-type-undefined", ras(raster_type=6), ras(), {"pillow", "imagemagick"}),
    ("ras-map-type-undefined", ras(map_type=3), ras(), {"imagemagick"}),
]


def refused_by(path):
    refused = set()
    try:
        with Image.open(path) as image:
            image.load()
    except Exception:  # noqa: BLE001 - any refusal counts
        refused.add("pillow")
    done = subprocess.run([CONVERT, path, "png:-"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        refused.add("imagemagick")
    return refused


def verdict(dump, plugin, path):
    done = subprocess.run([dump, "--plugin", plugin, "--check", path], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    return done.stdout.decode().split(" ", 1)[0], done.stdout.decode()


def main():
    dump, plugin = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for number, (rule, broken, sound, readers) in enumerate(CASES):
            suffix = ".ras" if rule.startswith("ras-") else ".tga"
            for kind, data, refusers, expected in (("broken", broken, readers, "fail"),
                                                   ("sound", sound, set(), "ok")):
                path = os.path.join(folder, f"{number}-{kind}{suffix}")
                with open(path, "wb") as file:
                    file.write(data)
                found = refused_by(path)
                if found != refusers:
                    failures.append(f"{rule} ({kind}): refused by {sorted(found)}, "
                                    f"expected {sorted(refusers)}")
                said, line = verdict(dump, plugin, path)
                if said != expected or (kind == "broken" and rule not in line):
                    failures.append(f"{rule} ({kind}): zda-dump --check says {line.strip()!r}")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    print(f"{len(CASES) * 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
