#!/usr/bin/python3
"""Decodes every file of the folders given (and the generated set) with zda-picture-dump and with
Pillow, ImageMagick and stb_image, and compares RGBA pixel for pixel. A difference passes only
when the table KNOWN names it: the reader, the kind of file, how the pixels differ, and why."""
import argparse
import concurrent.futures
import os
import struct
import subprocess
import sys
from collections import Counter

from PIL import Image

def sun_padded_rle(p):
    return p["fmt"] == "sun" and p["type"] == 2 and (p["width"] * p["depth"] + 15) // 16 * 2 != (
        p["width"] * p["depth"] + 7) // 8


def tga(p):
    return p["fmt"] == "tga" and "type" in p


def mapped(p):
    return tga(p) and p["type"] in (1, 9)


# Differences of orientation, undone before the pixels are compared: (reader, predicate, reason).
TRANSFORMS = [
    ("stb", lambda p: tga(p) and p["origin"] in ("br", "tr"),
     "stb_image ignores descriptor bit 4 (pixels stored right to left); TGA 2.0 defines it: we "
     "are right"),
]

# Differences that remain: (reader or None for all, predicate, kinds of difference, reason and
# who is right by the format's own words).
KNOWN = [
    (None, lambda p: p["ours"]["stop"] == 1, None,
     "the file ends before the picture does: we leave the missing pixels transparent, each reader "
     "fills them its own way (the formats say nothing of it)"),
    (None, lambda p: p["ours"]["outside"] > 0, None,
     "colour-map indices outside the map: we show opaque black (as Pillow, whose palette is "
     "padded with black); stb_image takes entry 0, ImageMagick its own; the formats say nothing"),
    (None, lambda p: tga(p) and p["xtype"] in (0, 1, 2) and p["depth"] in (16, 32), {"alpha"},
     "the extension area's Attributes Type says the attribute bits hold no alpha (0: none, 1 and "
     "2: undefined data); the reader takes them as alpha anyway: TGA 2.0 is on our side"),
    ("pillow", lambda p: tga(p) and p["type"] in (2, 10) and p["depth"] == 16 and p["attr"] != 0,
     {"alpha"},
     "Pillow ignores the attribute bit of 16-bit pixels, which TGA 2.0 makes alpha when the "
     "descriptor counts an attribute bit: we are right"),
    ("stb", lambda p: tga(p) and p["type"] in (2, 10) and p["depth"] == 16 and p["attr"] != 0,
     {"alpha"},
     "stb_image ignores the attribute bit of 16-bit pixels, which TGA 2.0 makes alpha when the "
     "descriptor counts an attribute bit: we are right"),
    ("pillow", lambda p: tga(p) and p["cmtype"] != 0 and p["entry"] == 15, None,
     "Pillow reads no colour map of 15-bit entries (it knows 16, 24 and 32), which TGA 2.0 "
     "allows, nor skips one in a true-colour file: we are right"),
    ("stb", lambda p: mapped(p) and p["first"] != 0, None,
     "stb_image skips First Entry Index bytes and indexes the map from 0; TGA 2.0 gives the first "
     "stored entry the index First Entry Index: we are right"),
    ("magick", lambda p: mapped(p) and p["depth"] == 16, None,
     "ImageMagick takes 16-bit colour-map indices as 16-bit colours; TGA 2.0 makes them indices "
     "into the map: we are right"),
    ("magick", lambda p: tga(p) and p["type"] in (3, 11) and p["depth"] == 16, None,
     "ImageMagick does not read 16-bit black-and-white pixels as grey plus 8 bits of alpha "
     "(Pillow and stb_image do, and so does TGA 2.0's attribute count of 8)"),
    (None, lambda p: tga(p) and p["interleave"], {"rows"},
     "the reader ignores or misreads the interleaving bits 6-7 (ImageMagick takes 1, two-way, as "
     "none and 2, four-way, as two-way); TGA 1.0 defines them and we follow it"),
    ("magick", lambda p: p["fmt"] == "sun" and p["depth"] == 32, {"alpha"},
     "ImageMagick takes the pad byte of 32-bit pixels as alpha; the Sun raster format stores "
     "them as XBGR (XRGB), X unused: we are right"),
    ("pillow", lambda p: p["fmt"] == "sun" and p["depth"] == 32, None,
     "Pillow takes the pad byte of 32-bit pixels as the last byte (BGRX); the Sun raster format "
     "puts it first (XBGR, XRGB): we are right"),
    ("pillow", sun_padded_rle, None,
     "Pillow's run-length decoder leaves out the padding that ends each row of odd length; the "
     "Sun raster format pads every row to 16 bits, run-length data encoding the padded rows: we "
     "are right"),
    ("magick", lambda p: p["fmt"] == "sun" and p["type"] == 2 and (p["depth"] >= 24 or
                                                                   sun_padded_rle(p)), None,
     "ImageMagick reads 24- and 32-bit RT_BYTE_ENCODED pixels as RGB, not BGR as RT_STANDARD "
     "(whose bytes the run-length data encode), and sizes the decoded data without the padding "
     "of odd rows, losing the end of the picture: we are right"),
    ("magick", lambda p: p["fmt"] == "sun" and p["depth"] == 1 and p["maptype"] == 1, None,
     "ImageMagick inverts 1-bit pixels even where a colour map gives their colours; with a map "
     "the bit is the index: we are right"),
]


def tga_props(data):
    p = {"fmt": "tga"}
    if len(data) < 18:
        return p
    p["type"] = data[2]
    p["cmtype"] = data[1]
    p["entry"] = data[7]
    p["first"] = struct.unpack_from("<H", data, 3)[0]
    p["depth"] = data[16]
    d = data[17]
    p["attr"] = d & 15
    p["origin"] = ("bl", "br", "tl", "tr")[(d >> 4) & 3]
    p["interleave"] = d >> 6
    p["xtype"] = None
    if len(data) >= 44 and data[-18:-7] == b"TRUEVISION-":
        ext = struct.unpack_from("<I", data, len(data) - 26)[0]
        if ext and ext + 495 <= len(data) - 26:
            p["xtype"] = data[ext + 494]
    return p


def props(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] in (b"\x59\xa6\x6a\x95", b"\x95\x6a\xa6\x59"):
        order = ">" if data[0] == 0x59 else "<"
        w = struct.unpack_from(order + "8I", data, 0) if len(data) >= 32 else (0,) * 8
        return {"fmt": "sun", "width": w[1], "depth": w[3], "type": w[5], "maptype": w[6], "maplen": w[7],
                "le": order == "<", "interleave": 0, "origin": "tl"}
    return tga_props(data)


def run(cmd):
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0:
        return None
    head, _, body = r.stdout.partition(b"\n")
    w, h = (int(v) for v in head.split())
    return w, h, body


def ours(dump, path):
    """The picture and what the dump says of it on stderr (stop=N outside=N ...)."""
    try:
        r = subprocess.run([dump, path], capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None, {"stop": -1, "outside": 0}
    info = {"stop": -1, "outside": 0}
    for word in r.stderr.decode(errors="replace").split():
        key, _, value = word.partition("=")
        if key in info and value.isdigit():
            info[key] = int(value)
    if r.returncode != 0:
        return None, info
    head, _, body = r.stdout.partition(b"\n")
    w, h = (int(v) for v in head.split())
    return (w, h, body), info


def mirrored(picture):
    w, h, data = picture
    row = w * 4
    out = bytearray()
    for y in range(h):
        r = data[y * row:(y + 1) * row]
        for x in range(w - 1, -1, -1):
            out += r[x * 4:(x + 1) * 4]
    return w, h, bytes(out)


def stb(dump, path):
    return run([dump, "--stb", path])


def pillow(path):
    try:
        with Image.open(path) as im:
            im = im.convert("RGBA")
            return im.width, im.height, im.tobytes()
    except Exception:
        return None


def magick(path, fmt):
    prefix = "tga:" if fmt == "tga" else "sun:"
    try:
        r = subprocess.run(["convert", prefix + path + "[0]", "-format", "%w %h\n", "-write",
                            "info:-", "-auto-orient", "-depth", "8", "rgba:-"], capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0 or not r.stdout:
        return None
    head, _, body = r.stdout.partition(b"\n")
    try:
        w, h = (int(v) for v in head.split())
    except ValueError:
        return None
    if len(body) != w * h * 4:
        return None
    return w, h, body


def kind_of(mine, theirs):
    """How two pictures of the same size differ: 'alpha' (only alpha), 'near' (colours off by at
    most 1), 'mirrored', 'flipped', 'rows' (the same rows in another order), or 'other'."""
    w, h, a = mine
    _, _, b = theirs
    row = w * 4
    rows_a = [a[i * row:(i + 1) * row] for i in range(h)]
    rows_b = [b[i * row:(i + 1) * row] for i in range(h)]
    if rows_a[::-1] == rows_b:
        return "flipped"
    mirrored = [b"".join(r[x * 4:(x + 1) * 4] for x in range(w - 1, -1, -1)) for r in rows_a]
    if mirrored == rows_b:
        return "mirrored"
    if sorted(rows_a) == sorted(rows_b):
        return "rows"
    diffs = [(i % 4, abs(x - y)) for i, (x, y) in enumerate(zip(a, b)) if x != y]
    if all(c == 3 for c, _ in diffs):
        return "alpha"
    if all(c != 3 and d <= 1 for c, d in diffs):
        return "near"
    if all(c == 3 or d <= 1 for c, d in diffs):
        return "near+alpha"
    return "other"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True)
    parser.add_argument("--make", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args()
    generated = os.path.join(args.work, "generated")
    subprocess.run([args.make, generated], check=True)
    files = []
    for folder in [generated] + args.folders:
        if not os.path.isdir(folder):
            continue
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if name.lower().endswith((".tga", ".ras", ".im1", ".sun", ".im8", ".im24", ".im32")):
                    files.append(os.path.join(root, name))
    counts = {r: Counter() for r in ("pillow", "magick", "stb")}
    failures = []
    def compare(path):
        """The verdicts of every reader on one file: (reader, count keys, failure or None)."""
        out = []
        p = props(path)
        results = {"pillow": pillow(path), "magick": magick(path, p["fmt"])}
        if p["fmt"] == "tga":
            results["stb"] = stb(args.dump, path)
        if all(theirs is None for theirs in results.values()):
            # Nothing to compare with: our picture of a file that claims 65,535 x 65,535 pixels
            # would be 16 GiB of RGBA written and read for nothing.
            return [(reader, ["not read by it"], None) for reader in results]
        mine, p["ours"] = ours(args.dump, path)
        for reader, theirs in results.items():
            if theirs is None:
                out.append((reader, ["not read by it"], None))
                continue
            if mine is None:
                out.append((reader, ["read", "not decoded by us"], None))
                continue
            reasons = []
            for who, applies, reason in TRANSFORMS:
                if who == reader and applies(p) and theirs[:2] == mine[:2]:
                    theirs = mirrored(theirs)
                    reasons.append(reason)
            if mine[:2] != theirs[:2]:
                kind = "size"
            elif mine[2] == theirs[2]:
                kind = None
            else:
                kind = kind_of(mine, theirs)
            if kind is not None:
                known = [k for k in KNOWN if k[0] in (None, reader) and
                         (k[2] is None or kind in k[2]) and k[1](p)]
                if not known:
                    out.append((reader, ["read"], f"{reader}: {path}: {kind} {p}"))
                    continue
                reasons.append(known[0][3])
            keys = ["read"] + (["known: " + r for r in reasons] if reasons else ["identical"])
            if args.verbose and reasons:
                print(f"{reader}: {path}: {'; '.join(reasons)}")
            out.append((reader, keys, None))
        return out

    # Two at a time: the readers are separate processes, and the build machine has two cores.
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for verdicts in pool.map(compare, files):
            for reader, keys, failure in verdicts:
                for key in keys:
                    counts[reader][key] += 1
                if failure:
                    failures.append(failure)
    for reader, c in counts.items():
        print(f"== {reader}")
        for key, n in sorted(c.items()):
            print(f"   {n:4d}  {key}")
    for f in failures:
        print("UNEXPLAINED", f)
    print(f"{len(files)} files, {len(failures)} unexplained differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
