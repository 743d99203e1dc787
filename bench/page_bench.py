#!/usr/bin/python3
"""Figures of zda-dump --html: for each page, the time to write it (beside the time --json takes on
the same file, in the same run), the peak memory of writing it (/usr/bin/time -v), the page's
size, and the time headless Chromium takes until the page is drawn and ready. The pages:

- a 32 MiB TGA file with about 25,000 items and 5,000 gaps, in both bytes modes (and the number
  of document nodes after both views were scrolled from top to bottom);
- developer_65535.tga of bench/make_bench_files (65,535 developer entries, 327,700 items);
- rle_photo.tga of bench/make_bench_files (a 4,096 x 4,096 photo-like run-length picture, whose
  page carries a preview of one pixel in four each way);
- the largest file a page carries whole, a sparse TGA file of just under 64 MiB, --html-bytes all;
- a 420 MiB sparse TGA file with --html-bytes all, which a page carries as windows.

A measurement, not a test. The machine's load average is printed before and after: other work on
the machine weighs on every figure.

Usage: bench/page_bench.py ZDA_DUMP [WORK_FOLDER] [--bench-files DIR] [--runs N]
  WORK_FOLDER     where the files and pages go (default: a new temporary folder)
  --runs N        timed runs of each command, the median shown (default 5)
  --bench-files   the folder of make_bench_files (default: build/bench-files beside the build of
                  ZDA_DUMP, written by bench/make_bench_files when missing)
"""

import argparse
import os
import pathlib
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1920, 3800  # 32-bit pixels: 28 MiB of image data
TAGS = 5000                 # developer fields, each followed by 1,000 unclaimed bytes
FIELD_GAP = 1000


def big_tga() -> bytes:
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, WIDTH, HEIGHT, 32, 8)
    parts = [header, bytes(WIDTH * HEIGHT * 4)]
    at = len(header) + WIDTH * HEIGHT * 4
    entries = []
    for tag in range(TAGS):
        parts.append(struct.pack("<I", tag) + b"\x5a" * FIELD_GAP)
        entries.append(struct.pack("<HII", tag, at, 4))
        at += 4 + FIELD_GAP
    directory = at
    parts.append(struct.pack("<H", TAGS) + b"".join(entries))
    at += 2 + 10 * TAGS
    scan_lines = at
    parts.append(b"".join(struct.pack("<I", 18 + row * WIDTH * 4) for row in range(HEIGHT)))
    at += 4 * HEIGHT
    extension = at
    area = bytearray(495)
    struct.pack_into("<H", area, 0, 495)
    area[2:2 + 5] = b"bench"
    struct.pack_into("<I", area, 490, scan_lines)
    parts.append(bytes(area))
    parts.append(struct.pack("<II", extension, directory) + b"TRUEVISION-XFILE.\0")
    return b"".join(parts)


def write_sparse_tga(path, width, height):
    """An uncompressed 32-bit TGA file whose image data is a hole: nothing is written but the
    header, so that a file of hundreds of MiB costs no time and no disk."""
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8))
        out.truncate(18 + width * height * 4)


def timed(command, repeats=5):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def peak_mib(command):
    run = subprocess.run(["/usr/bin/time", "-v", *command], check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    return kib / 1024


def load():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


class Browser:
    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.TemporaryDirectory()
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--no-first-run", "--window-size=1400,900",
                         f"--user-data-dir={self.profile.name}"]:
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(300)
        self.driver.set_page_load_timeout(300)

    def ready_ms(self, url, repeats=3):
        """The median time from the start of loading to the page's first frame after its script
        has run (the keys listed and both views drawn); None when it never gets there (a page
        that does not load)."""
        from selenium.webdriver.support.ui import WebDriverWait
        readies = []
        for _ in range(repeats):
            self.driver.get("about:blank")
            self.driver.get(url)
            try:
                WebDriverWait(self.driver, 60).until(lambda d: d.execute_script(
                    "return !!document.querySelector('#keys kbd') && "
                    "!!document.querySelector('#tree .row') && "
                    "!!document.querySelector('#hex .row')"))
            except Exception:
                return None
            # The page's script runs before its load event; the next frame is the first it drew
            # (a frame later at most).
            readies.append(self.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "requestAnimationFrame(() => done(Math.round(performance.now())));"))
        return statistics.median(readies)

    def most_nodes_while_scrolling(self):
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const scrollers = [document.getElementById('tree'), document.getElementById('hex')];
            let most = document.getElementsByTagName('*').length;
            let step = 0;
            function next() {
              for (const box of scrollers) {
                box.scrollTop = (box.scrollHeight - box.clientHeight) * step / 100;
              }
              requestAnimationFrame(() => {
                most = Math.max(most, document.getElementsByTagName('*').length);
                if (++step <= 100) next(); else done(most);
              });
            }
            next();""")

    def quit(self):
        self.driver.quit()
        self.profile.cleanup()


def bench_files(dump, folder):
    build = pathlib.Path(dump).resolve().parent
    folder = pathlib.Path(folder) if folder else build.parent / "bench-files"
    developer = folder / "developer_65535.tga"
    if not developer.exists():
        subprocess.run([str(build / "bench" / "make_bench_files"), str(folder)], check=True,
                       stdout=sys.stderr)
    return developer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("work", nargs="?")
    parser.add_argument("--bench-files")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    dump = args.dump
    work = pathlib.Path(args.work or tempfile.mkdtemp())
    work.mkdir(parents=True, exist_ok=True)
    print(f"zda-dump --html page benchmark, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    print(f"machine: {os.cpu_count()} cores, load {load()} at start")

    big = work / "big.tga"
    big.write_bytes(big_tga())
    largest = work / "largest_carried.tga"
    write_sparse_tga(largest, 4096, 4095)
    huge = work / "sparse_420mib.tga"
    write_sparse_tga(huge, 4096, 26880)
    developer = bench_files(dump, args.bench_files)
    photo = developer.parent / "rle_photo.tga"

    # (name, file, options of the page)
    pages = [
        ("32 MiB, 25,067 items, windows", big, ["--html-bytes", "windows"]),
        ("32 MiB, 25,067 items, all", big, ["--html-bytes", "all"]),
        ("developer_65535.tga, 327,700 items", developer, []),
        ("rle_photo.tga, 4,096 x 4,096 picture", photo, []),
        ("sparse 64 MiB - 16 KiB, all", largest, ["--html-bytes", "all"]),
        ("sparse 420 MiB, all (windows)", huge, ["--html-bytes", "all"]),
    ]
    browser = Browser()
    try:
        print()
        print(f"{'page':38} {'--json s':>9} {'page s':>8} {'x json':>7} {'peak MiB':>9} "
              f"{'page MB':>9} {'ready s':>8}")
        for name, path, options in pages:
            page = work / (path.stem + "-" + (options[-1] if options else "auto") + ".html")
            command = [dump, "--html", *options, "-o", str(page), str(path)]
            json_time = timed([dump, "--json", str(path)], args.runs)
            memory = peak_mib(command)
            page_time = timed(command, args.runs)
            ready = browser.ready_ms(page.resolve().as_uri())
            ready_text = "never" if ready is None else f"{ready / 1000:.2f}"
            print(f"{name:38} {json_time:9.3f} {page_time:8.3f} {page_time / json_time:7.2f} "
                  f"{memory:9.1f} {page.stat().st_size / 1e6:9.2f} {ready_text:>8}",
                  flush=True)
            if path == big:
                browser.ready_ms(page.resolve().as_uri(), repeats=1)
                nodes = browser.most_nodes_while_scrolling()
                print(f"{'':38} at most {nodes} document nodes, both views scrolled top to "
                      "bottom")
    finally:
        browser.quit()
    print(f"\nload {load()} at the end")


if __name__ == "__main__":
    main()
