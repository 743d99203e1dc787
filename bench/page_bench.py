#!/usr/bin/python3
"""Figures of zda-dump --html on a 32 MiB TGA file with about 25,000 items: the time to write the
page (beside the time --json takes on the same file, in the same run), the page's size in each
bytes mode, the time headless Chromium takes until the page is ready, and the number of document
nodes after both views were scrolled from top to bottom. A measurement, not a test.

Usage: bench/page_bench.py ZDA_DUMP [WORK_FOLDER]
"""

import pathlib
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


def timed(command, repeats=5):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def browser_figures(url):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    with tempfile.TemporaryDirectory() as profile:
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--no-first-run", "--window-size=1400,900",
                         f"--user-data-dir={profile}"]:
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        driver.set_script_timeout(300)
        try:
            readies = []
            for _ in range(3):
                driver.get(url)
                driver.refresh()
                readies.append(driver.execute_script(
                    "return Number(document.body.dataset.readyMs)"))
            nodes = driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const scrollers = [document.getElementById('tree'), document.getElementById('hex')];
                // Open every item, so that the tree is as long as it gets.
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
            return statistics.median(readies), nodes
        finally:
            driver.quit()


def main():
    dump = sys.argv[1]
    work = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp())
    work.mkdir(parents=True, exist_ok=True)
    tga = work / "big.tga"
    tga.write_bytes(big_tga())
    json_run = subprocess.run([dump, "--json", str(tga)], check=True, capture_output=True)
    items = json_run.stdout.count(b'"name"')
    print(f"file: {tga.stat().st_size / 2**20:.1f} MiB, about {items} items")
    json_time = timed([dump, "--json", str(tga)])
    print(f"--json:                 {json_time:.3f} s")
    for mode in ("windows", "all"):
        page = work / f"big-{mode}.html"
        page_time = timed([dump, "--html", "--html-bytes", mode, "-o", str(page), str(tga)])
        print(f"--html-bytes {mode:8}  {page_time:.3f} s ({page_time / json_time:.2f} x --json), "
              f"{page.stat().st_size / 1e6:.2f} MB")
    for mode in ("windows", "all"):
        ready, nodes = browser_figures((work / f"big-{mode}.html").resolve().as_uri())
        print(f"chromium, {mode:8} ready after {ready / 1000:.2f} s, "
              f"at most {nodes} document nodes while scrolling top to bottom")


if __name__ == "__main__":
    main()
