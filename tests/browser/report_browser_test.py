#!/usr/bin/python3
"""zda-dump --check --report in a real browser, and its CSV beside it.

A folder of many small files is made (TGA of both versions, run-length encoded or not, Sun raster
files of two types, files that warn and files that fail), checked once into an HTML report, once
into a CSV report and once, for a few of the files, with --pages. The CSV is read with Python's csv
module and its SHA-256 values compared with sha256sum's; the HTML report is opened in headless
Chromium, sorted by a column both ways, filtered by verdict, reason and format, scrolled to its
end, and must ask the network for nothing, log no error and break no rule of its content security
policy. A screenshot of it is written to --out.

Exit status 77 (skipped) when Chromium, its driver or Selenium is missing, except under CI=true,
where that is a failure.
"""

import argparse
import collections
import csv
import pathlib
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_browser_test as harness  # noqa: E402  (the browser and its policy watch)

FOOTER = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"


def tga(width, height, rle=False, footer=False, trailing=b""):
    """A true-colour TGA file, 24 bits a pixel; run-length encoded as one run a row."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0,
                         width, height, 24, 0)
    if rle:
        data = (bytes([0x80 | (width - 1)]) + b"\x10\x20\x30") * height
    else:
        data = bytes(range(3)) * (width * height)
    return header + data + trailing + (FOOTER if footer else b"")


def sun_raster(width, height, rle=False):
    """An 8-bit grey Sun raster file, rows padded to 16 bits; RT_BYTE_ENCODED holds no escapes."""
    row = (width + 1) // 2 * 2
    data = bytes((i % 120) + 1 for i in range(row * height))
    return struct.pack(">8I", 0x59A66A95, width, height, 8, len(data), 2 if rle else 1, 0, 0) + data


# The kinds of file in the folder, in turn: (name pattern, bytes of file number n).
KINDS = [
    ("orig-{}.tga", lambda n: tga(1 + n % 7, 1 + n % 5)),
    ("v2-{}.tga", lambda n: tga(2 + n % 3, 2, footer=True)),
    ("rle-{}.tga", lambda n: tga(4, 1 + n % 4, rle=True, footer=True)),
    ("sun-{}.ras", lambda n: sun_raster(3 + n % 5, 2)),
    ("sunrle-{}.ras", lambda n: sun_raster(4, 3, rle=True)),
    ("tail-{}.tga", lambda n: tga(2, 2, trailing=b"\xAB" * (1 + n % 9), footer=True)),
    ("cut-{}.tga", lambda n: tga(8, 8)[:40 + n % 20]),
    ("text-{}.tga", lambda n: b"not an image, number %d\n" % n),
]


def make_folder(folder, count):
    folder.mkdir(parents=True)
    # A name a shell, a CSV reader and a page must each keep as it is.
    (folder / 'a, "quoted" name.tga').write_bytes(tga(2, 2, footer=True))
    for n in range(count - 1):
        pattern, make = KINDS[n % len(KINDS)]
        (folder / pattern.format(n)).write_bytes(make(n))


def run(dump, work, *arguments):
    """zda-dump --check in the folder work, where the paths are short."""
    started = time.monotonic()
    done = subprocess.run([dump, "--check", *arguments], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=work, check=False)
    if done.returncode not in (0, 1) or done.stderr:
        raise SystemExit(f"zda-dump {' '.join(map(str, arguments))}: status {done.returncode}: "
                         f"{done.stderr.decode(errors='replace')}")
    return time.monotonic() - started


def check_csv(report, folder, count):
    problems = []
    with open(report, newline="", encoding="utf-8") as file:
        rows = list(csv.DictReader(file))
    if len(rows) != count:
        problems.append(f"CSV: {len(rows)} rows, not {count}")
    digests = {}
    listed = subprocess.run(["sha256sum", "--", *sorted(p.name for p in folder.iterdir())],
                            cwd=folder, stdout=subprocess.PIPE, check=True, text=True).stdout
    for line in listed.splitlines():
        digest, name = line.split("  ", 1)
        digests[name] = digest
    wrong = [row["path"] for row in rows
             if row["sha256"] != digests.get(pathlib.Path(row["path"]).name)]
    if wrong:
        problems.append(f"CSV: {len(wrong)} SHA-256 values differ from sha256sum's: {wrong[:3]}")
    quoted = [row for row in rows if row["path"].endswith('a, "quoted" name.tga')]
    if len(quoted) != 1 or quoted[0]["formatVersion"] != "2.0":
        problems.append(f"CSV: the quoted name did not read back: {quoted}")
    facts = collections.Counter((row["format"], row["formatVersion"], row["compression"])
                                for row in rows)
    for expected in [("TGA", "original", "none"), ("TGA", "2.0", "rle"),
                     ("Sun raster", "RT_STANDARD", "none"),
                     ("Sun raster", "RT_BYTE_ENCODED", "rle")]:
        if facts[expected] == 0:
            problems.append(f"CSV: no file of {expected}: {facts}")
    return rows, problems


class Report:
    """The report open in the browser, read as a reader reads it."""

    def __init__(self, driver):
        self.driver = driver

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def shown(self):
        return self.js("return document.getElementById('shown').textContent")

    def rows(self):
        """The rows drawn, in order of place, as lists of cell texts."""
        return self.js("""
            return [...document.querySelectorAll('#rows .row')].filter((row) => !row.hidden)
              .map((row) => [new DOMMatrix(getComputedStyle(row).transform).m42,
                             [...row.children].map((cell) => cell.textContent)])
              .sort((a, b) => a[0] - b[0]).map((pair) => pair[1]);""")

    def visible_rows(self):
        """The rows inside the scroller's view."""
        return self.js("""
            const scroller = document.getElementById('scroller');
            const box = scroller.getBoundingClientRect();
            return [...document.querySelectorAll('#rows .row')].filter((row) => {
                const r = row.getBoundingClientRect();
                return !row.hidden && r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
              }).sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
              .map((row) => [...row.children].map((cell) => cell.textContent));""")

    def sort(self, title):
        self.js("""[...document.querySelectorAll('#table-head button')]
                     .find((b) => b.textContent === arguments[0]).click()""", title)

    def choose(self, select, value):
        self.js("""const s = document.getElementById(arguments[0]);
                   s.value = arguments[1]; s.dispatchEvent(new Event('change'));""", select, value)


def check_report(driver, url, rows, screenshot):
    problems = []
    report = Report(driver)
    driver.get(url)
    count = len(rows)
    verdicts = collections.Counter(row["verdict"] for row in rows)

    def expect(what, got, wanted):
        if got != wanted:
            problems.append(f"{what}: {got!r}, not {wanted!r}")

    expect("the count shown", report.shown(), f"{count:,} of {count:,} files")
    drawn = len(report.rows())
    if drawn > 100:
        problems.append(f"{drawn} rows drawn for a view of a few dozen: not virtualised")
    sizes = sorted(int(row["fileSize"]) for row in rows)
    started = time.monotonic()
    report.sort("Bytes")
    sort_seconds = time.monotonic() - started
    expect("the smallest file first", report.visible_rows()[0][6], str(sizes[0]))
    report.sort("Bytes")
    expect("the largest file first", report.visible_rows()[0][6], str(sizes[-1]))
    report.sort("Path")
    expect("the first path", report.visible_rows()[0][1], min(row["path"] for row in rows))
    report.js("const s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight;"
              "s.dispatchEvent(new Event('scroll'));")
    time.sleep(0.2)
    expect("the last path at the end", report.visible_rows()[-1][1],
           max(row["path"] for row in rows))
    report.choose("verdict-filter", "fail")
    expect("fail only", report.shown(), f"{verdicts['fail']:,} of {count:,} files")
    if any(row[0] != "fail" for row in report.visible_rows()):
        problems.append("a row that is not fail under the fail filter")
    report.choose("verdict-filter", "")
    report.choose("rule-filter", "coverage-gap")
    gaps = sum(1 for row in rows if "coverage-gap" in row["reasons"].split())
    expect("coverage-gap only", report.shown(), f"{gaps:,} of {count:,} files")
    if gaps == 0:
        problems.append("no file with a coverage gap in the folder")
    report.choose("rule-filter", "")
    report.choose("format-filter", "Sun raster")
    suns = sum(1 for row in rows if row["format"] == "Sun raster")
    expect("Sun raster only", report.shown(), f"{suns:,} of {count:,} files")
    report.choose("format-filter", "")
    report.sort("Verdict")
    report.sort("Verdict")
    driver.save_screenshot(str(screenshot))
    print(f"        sorting {count} files took {sort_seconds:.2f} s in the browser")
    return problems


def check_links(driver, url, pages):
    """The report of a run with --pages links each file to its page, inside the folder."""
    driver.get(url)
    links = driver.execute_script(
        "return [...document.querySelectorAll('#rows a')].map((a) => a.href)")
    problems = [] if links else ["no link to a page"]
    for link in links:
        path = pathlib.Path(link.removeprefix("file://"))
        if path.parent != pages.resolve() or not path.is_file():
            problems.append(f"a link to {link}, not to a page inside {pages}")
    if links:
        driver.get(links[0])
        if "zda-dump" not in driver.page_source:
            problems.append(f"the page {links[0]} did not open")
    return problems


def browser_problems(driver):
    problems = []
    requests = driver.execute_script(
        "return performance.getEntriesByType('resource').map((e) => e.name)")
    if requests:
        problems.append(f"network requests: {requests}")
    violations = driver.execute_script("return window.policyViolations || []")
    if violations:
        problems.append(f"content security policy violated: {violations}")
    errors = [entry for entry in driver.get_log("browser")
              if entry["level"] in ("SEVERE", "WARNING")]
    if errors:
        problems.append(f"console: {errors}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dump", required=True, help="zda-dump")
    parser.add_argument("--out", required=True, help="where the screenshot goes")
    parser.add_argument("--files", type=int, default=20000, help="files in the folder")
    options = parser.parse_args()
    out = pathlib.Path(options.out)
    out.mkdir(parents=True, exist_ok=True)
    failures = []
    with tempfile.TemporaryDirectory(prefix="zda-report-") as temporary:
        work = pathlib.Path(temporary)
        folder = work / "files"
        make_folder(folder, options.files)
        dump = pathlib.Path(options.dump).resolve()
        seconds = run(dump, work, "--report", "report.html", "files")
        print(f"        checked {options.files} files into the HTML report in {seconds:.1f} s")
        run(dump, work, "--report", "report.csv", "files")
        rows, problems = check_csv(work / "report.csv", folder, options.files)
        failures += problems
        few = [f"files/{path.name}" for path in sorted(folder.iterdir())[:12]]
        run(dump, work, "--report", "few/report.html", "--pages", "few/pages", *few)
        driver = harness.start_browser(work / "profile")
        try:
            for name, check in [
                    ("the report sorted, filtered and scrolled",
                     lambda: check_report(driver, (work / "report.html").as_uri(), rows,
                                          out / "report.png")),
                    ("the files' pages linked",
                     lambda: check_links(driver, (work / "few" / "report.html").as_uri(),
                                         work / "few" / "pages"))]:
                problems = check() + browser_problems(driver)
                print(("ok      " if not problems else "FAILED  ") + name)
                failures += [f"{name}: {problem}" for problem in problems]
        finally:
            driver.quit()
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
