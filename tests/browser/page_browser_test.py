#!/usr/bin/python3
"""zda-dump --html in a real browser: headless Chromium, driven by Selenium, runs one table of
scenarios (an action, then the item that must be selected and the bytes that must be
highlighted), checks that the page asked the network for nothing and logged no error, and writes
screenshots of the sample in light, dark, Japanese and 800 px wide, of a file whose analysis
fails and of one the checks warn about.

Exit status 77 (skipped) when Chromium, its driver or Selenium is missing, except under CI=true,
where that is a failure.
"""

import argparse
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def missing_tool(what):
    if os.environ.get("CI") == "true":
        print(f"FAILED: {what} is missing under CI", file=sys.stderr)
        sys.exit(1)
    print(f"SKIPPED: {what} is missing (scripts/run-tests installs chromium, chromium-driver "
          "and python3-selenium)")
    sys.exit(SKIPPED)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
    from selenium.common.exceptions import TimeoutException, WebDriverException
except ImportError:
    missing_tool("python3-selenium")


# ---------------------------------------------------------------------------------------------
# Files and their models.

def tga_with_gaps(field_size=4) -> bytes:
    """A 4 x 2 true-colour TGA 2.0 file with 7 unclaimed bytes after its image data and 5 after
    its one developer field: two gaps to step through. A field_size past the developer area makes
    its analysis fail there."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 4, 2, 24, 0)
    image = bytes(range(24))
    field = len(header) + len(image) + 7
    directory_offset = field + 4 + 5
    directory = struct.pack("<HHII", 1, 7, field, field_size)
    extension_offset = directory_offset + len(directory)
    extension = struct.pack("<H", 495) + b"gaps".ljust(41, b"\0") + bytes(495 - 2 - 41)
    footer = struct.pack("<II", extension_offset, directory_offset) + b"TRUEVISION-XFILE.\0"
    return (header + image + b"\xee" * 7 + b"DEV!" + b"\xdd" * 5 + directory + extension +
            footer)


def tga_with_many_gaps() -> bytes:
    """A 4 x 2 true-colour TGA file with an image ID longer than a tree row shows, six developer
    fields (tags 0xBE00 to 0xBE05) each followed by 192 unclaimed bytes, gaps of 12 or 13 rows
    that a view can hold, and two more directory entries (tags 0xBE06, 0xBE07) that claim the first
    field again: an overlap."""
    image_id = (b"An identification field longer than the forty-eight characters a tree "
                b"row shows: quokka")
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), 0, 2, 0, 0, 0, 0, 0, 4, 2, 24, 0)
    body = header + image_id + bytes(range(24))
    fields = []
    for i in range(6):
        fields.append((0xBE00 + i, len(body), 4))
        body += b"DEV" + bytes([0x30 + i]) + b"\xee" * 192
    fields += [(0xBE06, fields[0][1], 4), (0xBE07, fields[0][1], 4)]
    directory_offset = len(body)
    body += struct.pack("<H", len(fields)) + b"".join(struct.pack("<HII", *f) for f in fields)
    return body + struct.pack("<II", 0, directory_offset) + b"TRUEVISION-XFILE.\0"


def tga_with_warnings() -> bytes:
    """A 4 x 2 TGA file of the original format (no footer) that zda-dump --check warns about
    twice: bits 6-7 of its Image Descriptor (0x11) set, and 36 bytes after its image data (0x40).
    Its lack of a footer is a finding without a place."""
    image_id = b"warnings here!"
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), 0, 2, 0, 0, 0, 0, 0, 4, 2, 32, 0xC8)
    return header + image_id + bytes(range(32)) + b"\xab" * 36


def tga_in_pieces() -> bytes:
    """A 512 x 1100 true-colour TGA file of 2.2 MB whose bytes differ from their neighbours: its
    page carries them in three pieces."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 512, 1100, 32, 8)
    return header + bytes((at * 7 + at // 251) % 256 for at in range(512 * 1100 * 4))


def write_sparse_tga(path, width, height):
    """An uncompressed 32-bit TGA file whose image data is a hole."""
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0))
        out.truncate(18 + width * height * 4)
    return 18 + width * height * 4


def write_tall_tga(path):
    """A 40 MiB true-colour TGA file (sparse, all zeros after the header): a hex view taller than
    any element a browser draws, so that its scroll position is scaled."""
    return write_sparse_tga(path, 4096, 2560)


def flat_items(model, key="items"):
    """The items in the page's order (item N of the hash), with depth, parent and subtree end;
    key "partialItems" gives those a failure's page shows."""
    items = []

    def add(item, parent, depth):
        if "levelMark" in item:
            return
        entry = dict(name=item["name"], offset=item.get("offset"), size=item.get("size"),
                     value=item.get("value"), level=item.get("level"), parent=parent,
                     depth=depth, id=len(items))
        items.append(entry)
        for child in item["children"]:
            add(child, entry["id"], depth + 1)
        entry["next"] = len(items)

    for top in model[key]:
        add(top, -1, 0)
    return items


def place_cells(model):
    """The cells of the hex view that mark where a failed analysis stopped, [start, end): its bytes
    in the file (the byte at its offset when its size is 0), and the cell after the last byte, the
    end of the file, when it needed bytes past it. None when the reason names no place."""
    diagnosis, size = model["diagnosis"], model["fileSize"]
    if diagnosis["offset"] is None:
        return None
    reach = diagnosis["offset"] + max(diagnosis["size"], 1)
    return (min(diagnosis["offset"], size), size + 1 if reach > size else reach)


def unread_ranges(model):
    """The bytes that no item read before a failure holds, the place aside, as [start, end)."""
    size = model["fileSize"]
    held = bytearray(size)
    for item in flat_items(model, "partialItems"):
        if item_range(item):
            start, end = item_range(item)
            held[start:min(end, size)] = b"\1" * (min(end, size) - start)
    cells = place_cells(model)
    if cells:
        held[cells[0]:min(cells[1], size)] = b"\1" * (min(cells[1], size) - cells[0])
    ranges, at = [], 0
    while at < size:
        if held[at]:
            at += 1
            continue
        start = at
        while at < size and not held[at]:
            at += 1
        ranges.append((start, at))
    return ranges


def finding_cells(finding, file_size):
    """The cells of the hex view a finding of the checks marks, [start, end): its bytes, the byte
    at its offset when its size is 0; None when it names no place in the file."""
    if finding["offset"] is None or finding["offset"] >= file_size:
        return None
    return (finding["offset"], min(finding["offset"] + max(finding["size"], 1), file_size))


def finding_fields(items, finding):
    """The fields the tree of zda-dump marks for a finding: the items at level 14 whose bytes (the
    byte at their offset when their size is 0) hold its offset."""
    at = finding["offset"]
    return [item["id"] for item in items
            if at is not None and item["level"] == 14 and item["offset"] is not None and
            item["size"] is not None and item["offset"] <= at < item["offset"] +
            max(item["size"], 1)]


def holder(items, offset):
    """The innermost item that holds a byte: the deepest, and of two as deep the later."""
    best = None
    for item in items:
        if item["offset"] is None or not item["size"]:
            continue
        if item["offset"] <= offset < item["offset"] + item["size"]:
            if best is None or (item["depth"], item["id"]) > (best["depth"], best["id"]):
                best = item
    return best


def ancestors(items, item_id):
    chain = []
    at = items[item_id]["parent"]
    while at >= 0:
        chain.append(at)
        at = items[at]["parent"]
    return chain


def item_range(item):
    if item["offset"] is None or not item["size"]:
        return None
    return (item["offset"], item["offset"] + item["size"])


# ---------------------------------------------------------------------------------------------
# The page, as the test sees it.

class Page:
    def __init__(self, driver):
        self.driver = driver

    def state(self):
        return self.driver.execute_script("""
            const info = document.getElementById('info');
            const cells = [...document.querySelectorAll('#hex .b.selected')]
                .map((cell) => Number(cell.dataset.o));
            const row = document.querySelector('#tree .row.selected');
            return {
              item: Number(info.dataset.item),
              finding: Number(info.dataset.finding),
              info: info.textContent,
              start: info.dataset.start === '' ? null : Number(info.dataset.start),
              end: info.dataset.end === '' ? null : Number(info.dataset.end),
              cursor: Number(document.body.dataset.cursor),
              hash: location.hash,
              cells: cells.length ? [Math.min(...cells), Math.max(...cells) + 1] : null,
              treeRow: row ? Number(row.dataset.item) : null,
              active: document.activeElement.id,
              rows: [...document.querySelectorAll('#tree .row')]
                .filter((r) => r.style.display !== 'none').map((r) => Number(r.dataset.item)),
              status: document.getElementById('status').textContent,
              ready: document.body.dataset.ready === 'true',
            };""")

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def click_tree(self, name):
        for row in self.driver.find_elements(By.CSS_SELECTOR, "#tree .row"):
            if row.is_displayed() and row.find_element(By.CLASS_NAME, "name").text == name:
                row.find_element(By.CLASS_NAME, "name").click()
                return
        raise AssertionError(f"no tree row {name!r} in sight")

    def click_byte(self, offset):
        # Scrolled into sight first: the hex view holds only the rows in sight.
        self.driver.execute_script(
            "const hex = document.getElementById('hex');"
            "hex.scrollTop = Math.max(0, arguments[0] * 20 - hex.clientHeight / 2);",
            offset // 16)
        cell = WebDriverWait(self.driver, 5).until(lambda d: d.find_element(
            By.CSS_SELECTOR, f'#hex .b[data-o="{offset}"]'))
        cell.click()

    def open(self, url):
        # A new URL that differs only in its hash would not load the page again. A page that never
        # gets ready is left for the check to report.
        self.driver.get(url)
        self.driver.refresh()
        try:
            WebDriverWait(self.driver, 10).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        except TimeoutException:
            pass

    def settle(self, seconds=0.3):
        time.sleep(seconds)


# ---------------------------------------------------------------------------------------------

def start_browser(user_data_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--window-size=1400,900",
                     "--force-device-scale-factor=1", f"--user-data-dir={user_data_dir}"]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True, help="zda-dump")
    parser.add_argument("--samples", required=True, help="the folder of sample.tga")
    parser.add_argument("--out", required=True, help="where pages and screenshots go")
    args = parser.parse_args()
    for tool in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(tool):
            missing_tool(tool)

    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    sample = pathlib.Path(args.samples) / "sample.tga"
    gaps = out / "gaps.tga"
    gaps.write_bytes(tga_with_gaps())
    hostile = out / "</script><!--" / "<b>名前</b>\u2028<!--.tga"
    hostile.parent.mkdir(parents=True, exist_ok=True)
    hostile.write_bytes(sample.read_bytes())
    tall = out / "tall.tga"
    tall_size = write_tall_tga(tall)
    many = out / "many.tga"
    many.write_bytes(tga_with_many_gaps())
    pieces = out / "pieces.tga"
    pieces_bytes = tga_in_pieces()
    pieces.write_bytes(pieces_bytes)
    # Larger than the 64 MiB a page carries whole.
    large = out / "large.tga"
    write_sparse_tga(large, 4096, 4097)
    warned = out / "warned.tga"
    warned.write_bytes(tga_with_warnings())

    # A file whose analysis fails still gets its page, with exit status 1.
    def page(path, name, *options, status=0):
        target = out / name
        run = subprocess.run([args.dump, "--html", *options, "-o", str(target), str(path)],
                             capture_output=True, text=True)
        if run.returncode != status:
            raise AssertionError(f"zda-dump --html {path}: exit status {run.returncode}, not "
                                 f"{status}: {run.stderr}")
        page.stderr[name] = run.stderr
        return target.resolve().as_uri()
    page.stderr = {}

    def model(path, status=0, lang="en"):
        run = subprocess.run([args.dump, "--json", "--lang", lang, str(path)],
                             capture_output=True)
        if run.returncode != status:
            raise AssertionError(f"zda-dump --json {path}: exit status {run.returncode}")
        return json.loads(run.stdout)

    sample_url = page(sample, "sample.html", "--lang", "en")
    japanese_url = page(sample, "sample-ja.html", "--lang", "ja")
    gaps_url = page(gaps, "gaps.html", "--lang", "en")
    tall_url = page(tall, "tall.html", "--lang", "en")
    hostile_url = page(hostile, "hostile.html", "--lang", "ja")
    raster_url = page(sample.with_suffix(".ras"), "sample-ras.html", "--lang", "en")
    many_url = page(many, "many.html", "--lang", "en")
    pieces_url = page(pieces, "pieces.html", "--lang", "en", "--html-bytes", "all")
    large_url = page(large, "large.html", "--lang", "en", "--html-bytes", "all")
    warned_url = page(warned, "warned.html", "--lang", "en")
    warned_ja_url = page(warned, "warned-ja.html", "--lang", "ja")
    warned_model = model(warned)
    warned_items = flat_items(warned_model)
    warnings = warned_model["warnings"]
    assert [(w["id"], w["offset"]) for w in warnings] == [
        ("tga-no-footer", None), ("tga-descriptor-reserved-bits", 0x11),
        ("trailing-data", 0x40)], warnings
    many_model = model(many)
    many_items = flat_items(many_model)
    many_stops = sorted([(r["offset"], r["offset"] + r["size"], kind)
                         for kind in ("uncovered", "overlapping")
                         for r in many_model["coverage"][kind]])
    raster_items = flat_items(model(sample.with_suffix(".ras")))
    hostile_name = flat_items(model(hostile))[0]["name"]
    tall_items = flat_items(model(tall))
    sample_items = flat_items(model(sample))
    gap_model = model(gaps)
    gap_items = flat_items(gap_model)
    gap_ranges = [(g["offset"], g["offset"] + g["size"])
                  for g in gap_model["coverage"]["uncovered"]]
    assert len(gap_ranges) == 2, gap_ranges

    # Files whose analysis fails: a developer field past the developer area (the place inside the
    # file, bytes not read on both sides of it), a file cut short in its image data (the place
    # runs past the end of the file), and a TGA file under a name the plug-in does not take (no
    # place, a hint).
    field = out / "field-past-area.tga"
    field.write_bytes(tga_with_gaps(field_size=400))
    cut = out / "cut-short.tga"
    cut.write_bytes(tga_with_gaps()[:30])
    unknown = out / "sample.targa"
    unknown.write_bytes(sample.read_bytes())
    field_url = page(field, "field-past-area.html", "--lang", "en", status=1)
    cut_url = page(cut, "cut-short.html", "--lang", "en", status=1)
    cut_ja_url = page(cut, "cut-short-ja.html", "--lang", "ja", status=1)
    unknown_url = page(unknown, "unknown.html", "--lang", "en", status=1)
    field_model = model(field, status=1)
    field_items = flat_items(field_model, "partialItems")
    field_place = place_cells(field_model)
    field_unread = unread_ranges(field_model)
    cut_model = model(cut, status=1)
    cut_ja_model = model(cut, status=1, lang="ja")
    unknown_model = model(unknown, status=1)
    assert field_model["items"] == [] and field_model["coverage"] is None, field_model
    assert field_place and field_place[1] <= field_model["fileSize"], field_place
    assert field_unread[0][1] <= field_place[0] < field_place[1] <= field_unread[-1][0], \
        field_unread
    assert place_cells(cut_model) == (18, 31), cut_model["diagnosis"]
    assert unknown_model["diagnosis"]["hint"] and place_cells(unknown_model) is None

    by_name = {item["name"]: item for item in sample_items}
    image_id = by_name["Image ID"]
    after_image_id = sample_items[image_id["next"]]

    failures = []
    with tempfile.TemporaryDirectory() as user_data_dir:
        driver = start_browser(user_data_dir)
        try:
            p = Page(driver)

            def expect_item(items, item_id, cursor=None):
                def check(state):
                    item = items[item_id]
                    want = item_range(item)
                    problems = []
                    if state["item"] != item_id:
                        problems.append(f"item {state['item']}, not {item_id} ({item['name']})")
                    got = (state["start"], state["end"]) if state["start"] is not None else None
                    if got != want:
                        problems.append(f"range {got}, not {want}")
                    if want and state["cells"] and (state["cells"][0] < want[0] or
                                                     state["cells"][1] > want[1]):
                        problems.append(f"highlighted bytes {state['cells']} outside {want}")
                    if want and not state["cells"]:
                        problems.append("no byte highlighted")
                    if state["treeRow"] != item_id:
                        problems.append(f"tree row {state['treeRow']} selected")
                    if cursor is not None and state["cursor"] != cursor:
                        problems.append(f"cursor {state['cursor']}, not {cursor}")
                    return problems
                return check

            def expect_holder(items, cursor=None):
                def check(state):
                    at = state["cursor"] if cursor is None else cursor
                    return expect_item(items, holder(items, at)["id"], at)(state)
                return check

            def expect_gap(index):
                def check(state):
                    want = gap_ranges[index]
                    got = (state["start"], state["end"])
                    problems = []
                    if state["item"] != -1:
                        problems.append(f"item {state['item']} selected in a gap")
                    if got != want:
                        problems.append(f"range {got}, not {want}")
                    if state["cells"] != list(want):
                        problems.append(f"highlighted bytes {state['cells']}, not {want}")
                    return problems
                return check

            def expect_filtered(word):
                def check(state):
                    shown = [sample_items[i] for i in state["rows"]]
                    matching = [i for i in shown if word in i["name"].lower()]
                    problems = []
                    if not matching:
                        problems.append("no matching row shown")
                    for item in shown:
                        inside = any(m["id"] >= item["id"] and m["id"] < item["next"]
                                     for m in matching)
                        if not inside:
                            problems.append(f"row {item['name']!r} neither matches nor holds one")
                    first = min(matching, key=lambda i: i["id"])
                    return problems + expect_item(sample_items, first["id"])(state)
                return check

            def expect_hash(hash_text):
                def check(state):
                    return [] if state["hash"] == hash_text else [f"hash {state['hash']}"]
                return check

            def expect_byte_in_sight(offset):
                def check(state):
                    in_sight = driver.execute_script("""
                        const cell = document.querySelector(`#hex .b[data-o="${arguments[0]}"]`);
                        if (!cell) return false;
                        const box = document.getElementById('hex').getBoundingClientRect();
                        const at = cell.getBoundingClientRect();
                        return at.top >= box.top && at.bottom <= box.bottom;""", offset)
                    return [] if in_sight else [f"byte {offset:#x} not in sight"]
                return check

            def both(*checks):
                return lambda state: [problem for check in checks for problem in check(state)]

            def expect_ready(state):
                problems = [] if state["ready"] else ["the page never got ready"]
                if state["active"] != "tree":
                    problems.append(f"the focus on {state['active']!r}, not the tree")
                return problems

            def expect_start(state):
                problems = [] if state["ready"] else ["the page never got ready"]
                if state["item"] != 0:
                    problems.append(f"item {state['item']} selected, not the first")
                if state["active"] != "tree":
                    problems.append(f"the focus on {state['active']!r}, not the tree")
                return problems

            def expect_value(items, number):
                def check(state):
                    item = items[state["item"]] if state["item"] >= 0 else None
                    if not item or not item["value"] or item["value"].get("number") != number:
                        return [f"item {state['item']} selected, not the one of value {number:#x}"]
                    return expect_item(items, item["id"])(state)
                return check

            def expect_bytes_in_sight(start, end):
                return both(expect_byte_in_sight(start), expect_byte_in_sight(end - 1))

            def expect_gap_entry_in_sight(state):
                problem = driver.execute_script("""
                    const row = document.querySelector('#gaps .row.current');
                    if (!row) return 'no entry of the gaps list marked';
                    const at = row.getBoundingClientRect();
                    for (const id of ['gaps', 'side']) {
                      const box = document.getElementById(id).getBoundingClientRect();
                      if (at.top < box.top - 0.5 || at.bottom > box.bottom + 0.5) {
                        return 'the entry of the gap cut off by #' + id;
                      }
                    }
                    return '';""")
                return [problem] if problem else []

            # n and N: each gap or overlap of many.tga selected and wholly in sight.
            def expect_stop(index):
                start, end, kind = many_stops[index]
                def check(state):
                    if kind == "overlapping":
                        problems = expect_holder(many_items, start)(state)
                    elif (state["item"], state["start"], state["end"]) != (-1, start, end):
                        problems = [f"selection {state['item']} {state['start']}-{state['end']}, "
                                    f"not the gap {start}-{end}"]
                    else:
                        problems = expect_gap_entry_in_sight(state)
                    return problems + expect_bytes_in_sight(start, end)(state)
                return check

            # Every pane inside the window, none narrower than it can be read.
            def expect_layout(narrowest_tree):
                def check(state):
                    return driver.execute_script("""
                        const width = document.documentElement.clientWidth;
                        const height = document.documentElement.clientHeight;
                        const box = (id) => document.getElementById(id).getBoundingClientRect();
                        const problems = [];
                        for (const id of ['bar', 'strip', 'tree-pane', 'hex-pane', 'side', 'keys']) {
                          const at = box(id);
                          if (at.width < 1 || at.height < 1) problems.push(id + ' not shown');
                          if (at.left < -0.5 || at.right > width + 0.5 || at.top < -0.5 ||
                              at.bottom > height + 0.5) {
                            problems.push(id + ' not inside the window: ' +
                                          [at.left, at.top, at.right, at.bottom].map(Math.round));
                          }
                        }
                        if (box('tree-pane').width < arguments[0]) {
                          problems.push('the tree narrower than ' + arguments[0] + ' px');
                        }
                        if (box('side').height < 100) problems.push('the side pane under 100 px');
                        const hex = box('hex-pane');
                        for (const cell of document.querySelectorAll('#hex .row span[data-o]')) {
                          const at = cell.getBoundingClientRect();
                          if (at.width > 0 && at.right > hex.right + 0.5) {
                            problems.push('a byte of the hex view beyond its pane');
                            break;
                          }
                        }
                        if (document.documentElement.scrollWidth > width) {
                          problems.push('the page is wider than the window');
                        }
                        return problems;""", narrowest_tree)
                return check

            # The strip shows the selection in a colour that no other mark has, on its own lane,
            # and a legend says what each colour means.
            def expect_strip_selection(items, file_size):
                def check(state):
                    seen = driver.execute_script("""
                        const [start, end, fileSize] = arguments;
                        const strip = document.getElementById('strip');
                        const swatches = [...document.querySelectorAll('#legend .swatch')];
                        const colour = (node) => getComputedStyle(node).backgroundColor;
                        const selection = swatches.find((s) => s.classList.contains('selection'));
                        const others = swatches.filter((s) => !s.classList.contains('selection') &&
                                                              !s.classList.contains('view'));
                        const ratio = strip.height / 28;
                        const s0 = Math.floor(start / fileSize * strip.width);
                        const s1 = Math.max(Math.ceil(end / fileSize * strip.width), s0 + 3);
                        const x = Math.floor((s0 + s1) / 2);
                        // Read from a copy made for reading, not from the page's canvas.
                        const copy = document.createElement('canvas');
                        copy.width = strip.width;
                        copy.height = strip.height;
                        const context = copy.getContext('2d', { willReadFrequently: true });
                        context.drawImage(strip, 0, 0);
                        const pixel = (y) => 'rgb(' + [...context
                          .getImageData(x, Math.floor(y * ratio), 1, 1).data.slice(0, 3)]
                          .join(', ') + ')';
                        return {
                          selection: selection ? colour(selection) : null,
                          others: others.map(colour),
                          depths: swatches.filter((s) => s.classList.contains('depth')).length,
                          text: document.getElementById('legend').textContent,
                          lane: pixel(24.5), items: pixel(7), narrow: s1 - s0 < 8,
                        };""", state["start"], state["end"], file_size)
                    problems = []
                    if seen["selection"] is None:
                        return ["no legend of the selection's colour"]
                    if seen["selection"] in seen["others"]:
                        problems.append(f"the selection's colour {seen['selection']} marks "
                                        "something else too")
                    if seen["lane"] != seen["selection"]:
                        problems.append(f"the strip shows {seen['lane']} at the selection, not "
                                        f"{seen['selection']}")
                    if seen["narrow"] and seen["items"] == seen["selection"]:
                        problems.append("the selection hides the items on the strip")
                    deepest = max(item["depth"] for item in items if item_range(item))
                    if seen["depths"] != min(deepest, 6) + 1:
                        problems.append(f"{seen['depths']} depths in the legend")
                    for word in ("Depth", "gap", "overlap", "past the end", "selection",
                                 "in view"):
                        if word not in seen["text"]:
                            problems.append(f"no {word!r} in the legend")
                    return problems
                return check

            # The note on bytes the page does not carry, where they show.
            def expect_note(shown, active=None, words=()):
                def check(state):
                    note = driver.execute_script("""
                        const note = document.getElementById('hex-note');
                        const cell = document.querySelector('#hex .b.none');
                        if (!note) return {hidden: true, active: false, text: '', title: null};
                        return {hidden: note.hidden, active: note.classList.contains('active'),
                                text: note.textContent, title: cell ? cell.title : null};""")
                    if not shown:
                        return [] if note["hidden"] else ["a note on bytes not carried"]
                    problems = [] if not note["hidden"] else ["no note on bytes not carried"]
                    if active is not None and note["active"] != active:
                        problems.append("the note " + ("does not stand out" if active
                                                       else "stands out"))
                    if active and not note["title"]:
                        problems.append("a byte not carried without a title")
                    for word in words:
                        if word not in note["text"]:
                            problems.append(f"no {word!r} in the note {note['text']!r}")
                    return problems
                return check

            def expect_cells(offsets):
                def check(state):
                    texts = driver.execute_script(
                        "return arguments[0].map((o) => {"
                        "  const cell = document.querySelector(`#hex .b[data-o=\"${o}\"]`);"
                        "  return cell ? cell.textContent : null; });", offsets)
                    want = [f"{pieces_bytes[o]:02X}" for o in offsets]
                    return [] if texts == want else [f"bytes {texts}, not {want}"]
                return check

            def expect_stderr(name, text):
                def check(state):
                    return [] if text in page.stderr[name] else [
                        f"stderr {page.stderr[name]!r} without {text!r}"]
                return check

            # A failure's page: the banner with the plug-in's message, the reason and any hint, in
            # the page's language; a button to the place when there is one.
            def expect_banner(the_model, title):
                def check(state):
                    banner = driver.execute_script("""
                        const banner = document.getElementById('failure');
                        const go = document.getElementById('failure-place');
                        return {shown: !banner.hidden && banner.offsetHeight > 0,
                                text: banner.textContent, tabIndex: banner.tabIndex,
                                top: banner.getBoundingClientRect().top,
                                go: go ? go.textContent : null};""")
                    diagnosis = the_model["diagnosis"]
                    if not banner["shown"]:
                        return ["no banner"]
                    problems = []
                    for text in (title, diagnosis["message"], diagnosis["text"],
                                 diagnosis["hint"]):
                        if text and text not in banner["text"]:
                            problems.append(f"no {text!r} in the banner {banner['text']!r}")
                    if banner["tabIndex"] != 0:
                        problems.append("the banner cannot be reached with Tab")
                    if banner["top"] != 0:
                        problems.append(f"the banner {banner['top']} px from the top")
                    cells = place_cells(the_model)
                    if cells and (not banner["go"] or f"0x{diagnosis['offset']:X}"
                                  not in banner["go"]):
                        problems.append(f"the way to the place is {banner['go']!r}")
                    if not cells and banner["go"] is not None:
                        problems.append("a way to a place the reason does not name")
                    return problems
                return check

            def expect_no_banner(state):
                hidden = driver.execute_script(
                    "return document.getElementById('failure').hidden && "
                    "!document.querySelector('#tree .row.stop')")
                return [] if hidden else ["a banner or a partial tree on a successful file"]

            # The place selected: its cells highlighted, each of them marked as the place, the info
            # pane and the entry of the list on it.
            def expect_place(the_model, hash_text=None):
                def check(state):
                    start, end = place_cells(the_model)
                    problems = []
                    if (state["item"], state["start"], state["end"]) != (-1, start, end):
                        problems.append(f"selection {state['item']} {state['start']}-"
                                        f"{state['end']}, not the place {start}-{end}")
                    if not state["cells"] or state["cells"][0] != start or \
                            state["cells"][1] > end:
                        problems.append(f"highlighted cells {state['cells']}, not from {start}")
                    seen = driver.execute_script("""
                        return {
                          unmarked: document.querySelectorAll('#hex .b.selected:not(.place)')
                            .length,
                          info: document.querySelector('#info h2').textContent,
                          entry: (document.querySelector('#gaps .row.current') || {}).textContent,
                        };""")
                    if seen["unmarked"]:
                        problems.append(f"{seen['unmarked']} selected cells not marked as the "
                                        "place")
                    if seen["info"] != "Where the analysis stopped":
                        problems.append(f"the info pane shows {seen['info']!r}")
                    if not seen["entry"] or f"0x{the_model['diagnosis']['offset']:X}" \
                            not in seen["entry"]:
                        problems.append(f"the list marks {seen['entry']!r}")
                    if hash_text is not None and state["hash"] != hash_text:
                        problems.append(f"hash {state['hash']}")
                    return problems
                return check

            # The tree of the items read before the failure, its last row saying so.
            def expect_partial_tree(items):
                def check(state):
                    rows = driver.execute_script("""
                        return [...document.querySelectorAll('#tree .row')]
                          .filter((row) => row.style.display !== 'none')
                          .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
                          .map((row) => ({item: row.dataset.item === undefined ? null
                                                : Number(row.dataset.item),
                                          stop: row.classList.contains('stop'),
                                          text: row.textContent}));""")
                    shown = [i for i in items if all(items[a]["depth"] < 2 for a in
                                                      ancestors(items, i["id"]))]
                    problems = []
                    if [row["item"] for row in rows[:-1]] != [i["id"] for i in shown]:
                        problems.append(f"tree rows {[row['item'] for row in rows]}, not "
                                        f"{[i['id'] for i in shown]} and the last row")
                    if not rows or not rows[-1]["stop"] or \
                            "The analysis stopped here" not in rows[-1]["text"]:
                        problems.append(f"the last row {rows[-1] if rows else None} does not say "
                                        "where the analysis stopped")
                    return problems
                return check

            # The place and the bytes not read, each in a style and on the strip in a colour of
            # its own, and named in the legend.
            def expect_failure_marks(the_model, unread):
                def check(state):
                    cells = place_cells(the_model)
                    seen = driver.execute_script("""
                        const [place, unread, fileSize] = arguments;
                        const hex = document.getElementById('hex');
                        const cell = (offset) => {
                          hex.scrollTop = Math.max(0, Math.floor(offset / 16) * 20 -
                                                      hex.clientHeight / 2);
                          hex.dispatchEvent(new Event('scroll'));
                          const node = document.querySelector(`#hex .b[data-o="${offset}"]`);
                          return node ? {classes: node.className,
                                         background: getComputedStyle(node).backgroundImage,
                                         shadow: getComputedStyle(node).boxShadow} : null;
                        };
                        const resolve = (name) => {
                          const probe = document.createElement('span');
                          probe.style.color = getComputedStyle(document.documentElement)
                            .getPropertyValue(name);
                          document.body.append(probe);
                          const colour = getComputedStyle(probe).color;
                          probe.remove();
                          return colour;
                        };
                        const swatches = [...document.querySelectorAll('#legend .swatch')];
                        const colour = (node) => getComputedStyle(node).backgroundColor;
                        const strip = document.getElementById('strip');
                        const copy = document.createElement('canvas');
                        copy.width = strip.width;
                        copy.height = strip.height;
                        const context = copy.getContext('2d', { willReadFrequently: true });
                        context.drawImage(strip, 0, 0);
                        const ratio = strip.height / 28;
                        const at = (x, y) => 'rgb(' + [...context.getImageData(
                          Math.min(Math.floor(x), strip.width - 1), Math.floor(y * ratio), 1, 1)
                          .data.slice(0, 3)].join(', ') + ')';
                        const x = (offset) => offset / Math.max(fileSize, 1) * strip.width;
                        let placePixel = null;
                        if (place) {
                          const x0 = Math.min(Math.floor(x(place[0])), strip.width - 3 * ratio);
                          const x1 = Math.max(Math.ceil(x(Math.min(place[1], fileSize))),
                                              x0 + 3 * ratio);
                          placePixel = at((x0 + x1) / 2, 17);
                        }
                        const unreadPixels = unread.map(([start, end]) => {
                          const seen = new Set();
                          for (let px = x(start); px < Math.max(x(end), x(start) + 2); px++) {
                            seen.add(at(px, 7));
                          }
                          return [...seen];
                        });
                        const result = {
                          placeCells: place ? [cell(place[0]), cell(place[1] - 1)] : [],
                          unreadCells: unread.map(([start]) => cell(start)),
                          failure: resolve('--failure'), unreadColour: resolve('--unread'),
                          placeSwatch: swatches.filter((s) => s.classList.contains('place'))
                            .map(colour),
                          unreadSwatches: swatches.filter((s) => s.classList.contains('unread'))
                            .length,
                          others: swatches.filter((s) => !s.classList.contains('place') &&
                                                         !s.classList.contains('view'))
                            .map(colour),
                          legend: document.getElementById('legend').textContent,
                          placePixel, unreadPixels,
                          places: document.querySelectorAll('#hex .place').length,
                        };
                        return result;""", cells, unread, the_model["fileSize"])
                    problems = []
                    for at, found in zip((cells[0], cells[1] - 1) if cells else (),
                                         seen["placeCells"]):
                        if not found or "place" not in found["classes"].split():
                            problems.append(f"the place's cell {at} is {found}")
                        elif "selected" not in found["classes"] and \
                                seen["failure"] not in found["shadow"]:
                            problems.append(f"the place's cell {at} without its mark: {found}")
                    if not cells and seen["places"]:
                        problems.append("cells marked as a place the reason does not name")
                    for (start, _), found in zip(unread, seen["unreadCells"]):
                        if not found or "unread" not in found["classes"].split() or \
                                "gradient" not in found["background"]:
                            problems.append(f"the byte not read at {start} is {found}")
                    if cells:
                        if seen["placeSwatch"] != [seen["failure"]]:
                            problems.append(f"the legend's place {seen['placeSwatch']}")
                        if seen["failure"] in seen["others"]:
                            problems.append(f"the place's colour {seen['failure']} marks "
                                            "something else too")
                        if seen["placePixel"] != seen["failure"]:
                            problems.append(f"the strip shows {seen['placePixel']} at the place")
                        if "where it stopped" not in seen["legend"]:
                            problems.append("no 'where it stopped' in the legend")
                    elif seen["placeSwatch"]:
                        problems.append("a place in the legend that the reason does not name")
                    if unread and (seen["unreadSwatches"] != 1 or "not read" not in seen["legend"]):
                        problems.append(f"the legend {seen['legend']!r} does not name bytes not "
                                        "read")
                    for (start, _), pixels in zip(unread, seen["unreadPixels"]):
                        if seen["unreadColour"] not in pixels:
                            problems.append(f"the strip shows {pixels} for the bytes not read at "
                                            f"{start}")
                    return problems
                return check

            def expect_range(start, end):
                def check(state):
                    got = (state["item"], state["start"], state["end"])
                    return [] if got == (-1, start, end) else [
                        f"selection {got}, not the bytes {start}-{end}"]
                return check

            def expect_end_cell(size):
                def check(state):
                    seen = driver.execute_script("""
                        const end = document.querySelector(`#hex .b[data-o="${arguments[0]}"]`);
                        return end ? {text: end.textContent, classes: end.className,
                                      title: end.title} : null;""", size)
                    if not seen or seen["text"] != "EOF" or "place" not in seen["classes"] or \
                            not seen["title"]:
                        return [f"the end of the file is {seen}"]
                    return []
                return check

            def click_stop_row():
                driver.find_element(By.CSS_SELECTOR, "#tree .row.stop .name").click()

            def resize(width, height):
                driver.set_window_size(width, height)
                p.settle()

            # The checks: the panel lists what zda-dump --check finds, the hex view marks their
            # bytes, the strip their place, and the tree the fields they start in, by the rule of
            # the tree of zda-dump.
            def seen_checks():
                return driver.execute_script("""
                    const box = (id) => document.getElementById(id);
                    const swatch = document.querySelector('#legend .swatch.warned');
                    const strip = box('strip');
                    const copy = document.createElement('canvas');
                    copy.width = strip.width;
                    copy.height = strip.height;
                    const context = copy.getContext('2d', { willReadFrequently: true });
                    context.drawImage(strip, 0, 0);
                    const ratio = strip.height / 28;
                    return {
                      head: box('checks-head').hidden ? null : box('checks-head').textContent,
                      summary: box('checks-summary').hidden ? null
                        : box('checks-summary').textContent,
                      listed: box('checks').hidden ? 0 : box('checks').offsetHeight,
                      rows: [...document.querySelectorAll('#checks .row')]
                        .filter((r) => r.style.display !== 'none')
                        .map((r) => [Number(r.dataset.finding), r.textContent]),
                      warned: [...document.querySelectorAll('#hex .b.warned')]
                        .map((cell) => Number(cell.dataset.o)),
                      badges: [...document.querySelectorAll('#tree .row')]
                        .filter((r) => r.style.display !== 'none' &&
                                       r.querySelector('.badge').textContent)
                        .map((r) => [Number(r.dataset.item),
                                     r.querySelector('.badge').textContent]),
                      legend: box('legend').textContent,
                      keys: box('keys').textContent,
                      swatch: swatch ? getComputedStyle(swatch).backgroundColor : null,
                      pixels: arguments[0].map((at) => 'rgb(' + [...context.getImageData(
                        Math.floor(at / arguments[1] * strip.width) + 1, Math.floor(17.5 * ratio),
                        1, 1).data.slice(0, 3)].join(', ') + ')'),
                    };""", [w["offset"] for w in warnings if w["offset"] is not None],
                    warned_model["fileSize"])

            def expect_checks(summary, legend):
                def check(state):
                    seen = seen_checks()
                    problems = []
                    if summary not in (seen["summary"] or ""):
                        problems.append(f"the summary {seen['summary']!r}")
                    if [at for at, _ in seen["rows"]] != list(range(len(warnings))):
                        problems.append(f"the panel lists {seen['rows']}")
                    for (at, text), found in zip(seen["rows"], warnings):
                        where = "—" if found["offset"] is None else f"0x{found['offset']:X}"
                        for word in (found["severity"], found["id"], where, found["text"]):
                            if word not in text:
                                problems.append(f"no {word!r} in the row {text!r}")
                    cells = [finding_cells(found, warned_model["fileSize"]) for found in warnings]
                    want = sorted({o for at in cells if at for o in range(*at)})
                    if seen["warned"] != want:
                        problems.append(f"bytes marked {seen['warned']}, not {want}")
                    # The rows in sight: the tree opens two levels at first.
                    fields = sorted({(i, "warn") for found in warnings
                                     for i in finding_fields(warned_items, found)
                                     if i in state["rows"]})
                    if not fields or sorted(map(tuple, seen["badges"])) != fields:
                        problems.append(f"tree marks {seen['badges']}, not {fields}")
                    if legend not in seen["legend"]:
                        problems.append(f"no {legend!r} in the legend")
                    if "w W" not in seen["keys"]:
                        problems.append("no w W among the keys")
                    if any(pixel != seen["swatch"] for pixel in seen["pixels"]):
                        problems.append(f"the strip shows {seen['pixels']} at the findings, not "
                                        f"{seen['swatch']}")
                    return problems
                return check

            def expect_no_checks(summary):
                def check(state):
                    seen = seen_checks()
                    problems = []
                    if seen["summary"] != summary:
                        problems.append(f"the summary {seen['summary']!r}, not {summary!r}")
                    if seen["listed"] or seen["warned"] or seen["badges"] or seen["swatch"]:
                        problems.append(f"findings shown: {seen}")
                    if summary is None and seen["head"] is not None:
                        problems.append("a checks' panel on a failure's page")
                    if "w W" in seen["keys"]:
                        problems.append("w W among the keys with nothing to step through")
                    return problems
                return check

            # A finding selected: its bytes highlighted, the info pane and the panel's row on it,
            # the fields it starts in marked in the tree.
            def expect_finding(index):
                found = warnings[index]
                def check(state):
                    cells = finding_cells(found, warned_model["fileSize"])
                    problems = []
                    got = (state["item"], state["finding"], state["start"], state["end"])
                    want = (-1, index) + (cells or (None, None))
                    if got != want:
                        problems.append(f"selection {got}, not {want}")
                    if state["cells"] != (list(cells) if cells else None):
                        problems.append(f"highlighted cells {state['cells']}, not {cells}")
                    if found["text"] not in state["info"] or found["id"] not in state["info"]:
                        problems.append(f"the info pane shows {state['info']!r}")
                    if state["hash"] != f"#warning-{index}":
                        problems.append(f"hash {state['hash']}")
                    seen = driver.execute_script("""
                        return {
                          current: [...document.querySelectorAll('#checks .row.current')]
                            .map((r) => Number(r.dataset.finding)),
                          parents: [...document.querySelectorAll('#tree .row.parent')]
                            .filter((r) => r.querySelector('.badge').textContent)
                            .map((r) => Number(r.dataset.item)),
                        };""")
                    if seen["current"] != [index]:
                        problems.append(f"the panel marks {seen['current']}")
                    fields = finding_fields(warned_items, found)
                    if sorted(seen["parents"]) != fields:
                        problems.append(f"tree rows {seen['parents']} shown with their mark, "
                                        f"not {fields}")
                    return problems
                return check

            def click_finding(index):
                driver.find_element(By.CSS_SELECTOR,
                                    f'#checks .row[data-finding="{index}"]').click()

            def click_badge(name):
                for row in driver.find_elements(By.CSS_SELECTOR, "#tree .row"):
                    if row.is_displayed() and row.find_element(By.CLASS_NAME, "name").text == name:
                        row.find_element(By.CLASS_NAME, "badge").click()
                        return
                raise AssertionError(f"no tree row {name!r} in sight")

            def expect_info(words):
                def check(state):
                    return [f"no {word!r} in the info pane" for word in words
                            if word not in state["info"]]
                return check

            scenarios = [
                ("open the page", lambda: p.open(sample_url),
                 lambda state: [] if state["item"] == 0 else [f"item {state['item']} selected"]),
                ("click the tree item Image ID", lambda: p.click_tree("Image ID"),
                 both(expect_item(sample_items, image_id["id"]),
                      expect_hash(f"#item-{image_id['id']}"))),
                ("Down in the tree", lambda: p.keys(Keys.ARROW_DOWN),
                 expect_item(sample_items, after_image_id["id"])),
                ("Up in the tree", lambda: p.keys(Keys.ARROW_UP),
                 expect_item(sample_items, image_id["id"])),
                ("Home in the tree", lambda: p.keys(Keys.HOME), expect_item(sample_items, 0)),
                ("click byte 0x2", lambda: p.click_byte(2),
                 both(expect_holder(sample_items, 2), expect_hash("#0x2"))),
                ("Left in the tree goes to the parent",
                 lambda: (driver.execute_script("document.getElementById('tree').focus()"),
                          p.keys(Keys.ARROW_LEFT)),
                 expect_item(sample_items, holder(sample_items, 2)["parent"])),
                ("click byte 0x5", lambda: p.click_byte(5), expect_holder(sample_items, 5)),
                ("Right in the hex view", lambda: p.keys(Keys.ARROW_RIGHT),
                 expect_holder(sample_items, 6)),
                ("Down in the hex view", lambda: p.keys(Keys.ARROW_DOWN),
                 expect_holder(sample_items, 0x16)),
                ("Page Down in the hex view", lambda: p.keys(Keys.PAGE_DOWN),
                 expect_holder(sample_items)),
                ("Page Up in the hex view", lambda: p.keys(Keys.PAGE_UP),
                 expect_holder(sample_items, 0x16)),
                ("g 0x21 Enter", lambda: p.keys("g", "0x21", Keys.ENTER),
                 both(expect_holder(sample_items, 0x21), expect_hash("#0x21"))),
                ("g 600 Enter (decimal; g selects what the box held)",
                 lambda: p.keys("g", "600", Keys.ENTER),
                 expect_holder(sample_items, 600)),
                ("/ GAMMA Enter filters by name, any case",
                 lambda: p.keys("/", "GAMMA", Keys.ENTER), expect_filtered("gamma")),
                ("Escape in the filter shows every item again",
                 lambda: p.keys("/", Keys.ESCAPE),
                 lambda state: [] if len(state["rows"]) > 10 else ["tree still filtered"]),
                ("c copies the offset", lambda: (p.keys("c"), p.settle()),
                 lambda state: [] if "0x" in state["status"] else [f"status {state['status']}"]),
                ("reload with #item-N",
                 lambda: p.open(sample_url + f"#item-{after_image_id['id']}"),
                 expect_item(sample_items, after_image_id["id"])),
                ("reload with #0x13", lambda: p.open(sample_url + "#0x13"),
                 expect_holder(sample_items, 0x13)),
                ("a hash with a stray % is ignored", lambda: p.open(sample_url + "#%"),
                 expect_start),
                ("a hash cut inside an escape is ignored",
                 lambda: p.open(sample_url + "#item-1%E3%81"), expect_start),
                ("an unknown hash is ignored", lambda: p.open(sample_url + "#item-99999"),
                 expect_start),
                ("a page that carries every byte has no note on bytes not carried",
                 lambda: None, expect_note(False)),
                ("open a file with gaps", lambda: p.open(gaps_url), lambda state: []),
                ("n goes to the first gap", lambda: p.keys("n"), expect_gap(0)),
                ("n goes to the next gap", lambda: p.keys("n"), expect_gap(1)),
                ("N goes back", lambda: p.keys("N"), expect_gap(0)),
                ("click a byte in a gap", lambda: p.click_byte(gap_ranges[1][0] + 1),
                 both(expect_gap(1), expect_hash(f"#0x{gap_ranges[1][0] + 1:X}"))),
                ("reload with the gap's hash", lambda: p.open(gaps_url + "#0x2A"),
                 expect_gap(0) if gap_ranges[0][0] <= 0x2A < gap_ranges[0][1] else
                 expect_holder(gap_items, 0x2A)),
                ("a file named with markup shows the name as text", lambda: p.open(hostile_url),
                 lambda state: [] if driver.execute_script(
                     "return document.getElementById('file-name').textContent") == hostile_name
                 and driver.find_elements(By.CSS_SELECTOR, "#tree b, #bar b") == []
                 else ["the name was not shown as text"]),
                ("open the Sun raster sample", lambda: p.open(raster_url),
                 lambda state: [] if state["item"] == 0 else [f"item {state['item']} selected"]),
                ("click its byte 0x4", lambda: p.click_byte(4), expect_holder(raster_items, 4)),
                ("open a 40 MiB file", lambda: p.open(tall_url), lambda state: []),
                ("click the image data in the tree", lambda: p.click_tree(tall_items[-1]["name"]),
                 expect_item(tall_items, len(tall_items) - 1)),
                ("End in the hex view goes to the last byte",
                 lambda: (driver.execute_script("document.getElementById('hex').focus()"),
                          p.keys(Keys.END)),
                 both(expect_holder(tall_items, tall_size - 1),
                      expect_byte_in_sight(tall_size - 1))),
                ("g 0x1234567 Enter", lambda: p.keys("g", "0x1234567", Keys.ENTER),
                 both(expect_holder(tall_items, 0x1234567), expect_byte_in_sight(0x1234567),
                      expect_note(True, True, ["--html-bytes all", "around every item"]))),
                ("Page Down from there", lambda: p.keys(Keys.PAGE_DOWN),
                 lambda state: expect_byte_in_sight(state["cursor"])(state)),
                ("reload with #0x2000000", lambda: p.open(tall_url + "#0x2000000"),
                 both(expect_holder(tall_items, 0x2000000), expect_byte_in_sight(0x2000000))),
                ("at its start, the note is there", lambda: p.open(tall_url + "#0x1"),
                 both(expect_holder(tall_items, 1), expect_note(True))),
                ("one byte of 40 MiB shows on the strip", lambda: None,
                 expect_strip_selection(tall_items, tall_size)),
                ("the sample's strip", lambda: p.open(sample_url + "#0x30"),
                 both(expect_holder(sample_items, 0x30),
                      expect_strip_selection(sample_items, len(sample.read_bytes())))),

                # A file with many gaps, an overlap and long values.
                ("open a file with many gaps", lambda: p.open(many_url), expect_start),
                *[(f"n goes to stop {i}", lambda: p.keys("n"), expect_stop(i))
                  for i in range(len(many_stops))],
                ("n from the last goes round to the first", lambda: p.keys("n"), expect_stop(0)),
                ("N goes round to the last", lambda: p.keys("N"),
                 expect_stop(len(many_stops) - 1)),
                *[(f"N goes back to stop {i}", lambda: p.keys("N"), expect_stop(i))
                  for i in range(len(many_stops) - 2, 0, -1)],
                ("/ quokka finds a word past what the tree row shows",
                 lambda: p.keys("/", "quokka", Keys.ENTER),
                 expect_item(many_items, next(i["id"] for i in many_items
                                              if i["name"] == "Image ID"))),
                ("/ 03be finds a value by its bytes", lambda: p.keys("/", "03be", Keys.ENTER),
                 expect_value(many_items, 0xBE03)),
                ("/ 04 be too, a byte apart", lambda: p.keys("/", "04 be", Keys.ENTER),
                 expect_value(many_items, 0xBE04)),
                ("Escape in the filter", lambda: p.keys("/", Keys.ESCAPE), lambda state: []),

                # What the checks find, beside what it concerns.
                ("a file the checks warn about: the panel, the marked bytes and fields",
                 lambda: p.open(warned_url),
                 both(expect_start, expect_checks("2 warn, 1 info", "check finding"))),
                ("click a finding in the panel", lambda: click_finding(2), expect_finding(2)),
                ("w goes round to the first finding with a place", lambda: p.keys("w"),
                 expect_finding(1)),
                ("W goes back", lambda: p.keys("W"), expect_finding(2)),
                ("a finding without a place selects no bytes", lambda: click_finding(0),
                 expect_finding(0)),
                ("w from it goes to the first with a place", lambda: p.keys("w"),
                 expect_finding(1)),
                ("a click on the mark of a field in the tree",
                 lambda: (p.keys(Keys.HOME), click_badge("Unkown Data")), expect_finding(2)),
                ("reload with #warning-1", lambda: p.open(warned_url + "#warning-1"),
                 expect_finding(1)),
                ("a marked byte selects its field, whose pane tells the finding",
                 lambda: p.click_byte(0x41),
                 both(expect_holder(warned_items, 0x41),
                      expect_info(["warn: trailing-data", warnings[2]["text"]]))),
                ("the checks in Japanese", lambda: p.open(warned_ja_url),
                 expect_checks("警告 (warn) 2 件、情報 (info) 1 件", "チェックの指摘")),
                ("a file no rule fires on says so", lambda: p.open(sample_url),
                 expect_no_checks("No rule of zda-dump --check fires")),

                # Bytes in pieces; a file larger than a page carries.
                ("every byte of a file in three pieces", lambda: p.open(pieces_url + "#0xC0000"),
                 expect_cells([0xBFFFE, 0xBFFFF, 0xC0000, 0xC0001])),
                ("the second piece's end", lambda: p.open(pieces_url + "#0x180000"),
                 expect_cells([0x17FFFF, 0x180000])),
                ("the last byte", lambda: p.open(pieces_url + f"#0x{len(pieces_bytes) - 1:X}"),
                 expect_cells([len(pieces_bytes) - 2, len(pieces_bytes) - 1])),
                ("--html-bytes all past 64 MiB gives windows and says so",
                 lambda: p.open(large_url + "#0x2000000"),
                 both(lambda state: [] if state["ready"] else ["the page never got ready"],
                      expect_stderr("large.html", "note: a page carries at most 64 MiB"),
                      expect_note(True, True, ["at most 64 MiB"]))),

                # Files whose analysis fails.
                ("a failure's page opens at where the analysis stopped",
                 lambda: p.open(field_url),
                 both(expect_ready, expect_banner(field_model, "The analysis failed"),
                      expect_place(field_model), expect_partial_tree(field_items))),
                ("the place and the bytes not read are marked, a field of the partial tree "
                 "selected", lambda: p.click_tree("Number of Tags"),
                 both(expect_item(field_items, next(i["id"] for i in field_items
                                                    if i["name"] == "Number of Tags")),
                      expect_failure_marks(field_model, field_unread))),
                ("the banner's button goes to the place",
                 lambda: driver.find_element(By.ID, "failure-place").click(),
                 both(expect_place(field_model, "#failure"),
                      lambda state: [] if state["active"] == "hex" else [
                          f"the focus on {state['active']!r}, not the hex view"])),
                ("click a byte not read", lambda: p.click_byte(field_unread[-1][0] + 1),
                 expect_range(*field_unread[-1])),
                ("f goes to the place", lambda: p.keys("f"), expect_place(field_model)),
                ("n from the place goes to the bytes not read after it", lambda: p.keys("n"),
                 expect_range(*field_unread[-1])),
                ("N goes back to the place", lambda: p.keys("N"), expect_place(field_model)),
                ("Home in the tree, then a click on its last row",
                 lambda: (driver.execute_script("document.getElementById('tree').focus()"),
                          p.keys(Keys.HOME), click_stop_row()),
                 expect_place(field_model)),
                ("reload with #failure", lambda: p.open(field_url + "#failure"),
                 both(expect_place(field_model), expect_no_checks(None))),
                ("a file cut short: the place runs past the end of the file",
                 lambda: p.open(cut_url),
                 both(expect_banner(cut_model, "The analysis failed"), expect_place(cut_model),
                      expect_end_cell(cut_model["fileSize"]),
                      expect_failure_marks(cut_model, unread_ranges(cut_model)))),
                ("click the end of the file",
                 lambda: (p.keys(Keys.HOME), p.click_byte(cut_model["fileSize"])),
                 expect_place(cut_model, f"#0x{cut_model['fileSize']:X}")),
                ("in Japanese", lambda: p.open(cut_ja_url),
                 both(expect_banner(cut_ja_model, "解析に失敗しました"),
                      expect_range(*place_cells(cut_ja_model)))),
                ("a file the plug-in does not take: a banner with the hint, no place",
                 lambda: p.open(unknown_url),
                 both(expect_start, expect_banner(unknown_model, "The analysis failed"),
                      expect_partial_tree(flat_items(unknown_model, "partialItems")),
                      expect_failure_marks(unknown_model, unread_ranges(unknown_model)))),
                ("f without a place does nothing", lambda: p.keys("f"), expect_start),
                ("a successful file's page has no banner", lambda: p.open(sample_url),
                 both(expect_start, expect_no_banner)),

                # Narrow windows; the last scenarios, as they change the window.
                ("at 800 px wide", lambda: (resize(800, 700), p.open(sample_url + "#item-12")),
                 both(expect_layout(200), expect_item(sample_items, 12))),
                ("click byte 0x5 at 800 px", lambda: p.click_byte(5),
                 expect_holder(sample_items, 5)),
                ("at 1000 px wide", lambda: (resize(1000, 700), p.open(sample_url)),
                 expect_layout(200)),
                ("at 1400 px wide", lambda: (resize(1400, 900), p.open(sample_url)),
                 expect_layout(220)),
            ]
            for name, action, check in scenarios:
                action()
                try:
                    problems = check(p.state())
                except WebDriverException as error:
                    # A page without the element a check looks at.
                    problems = [f"the check failed: {error.msg}"]
                requests = driver.execute_script(
                    "return performance.getEntriesByType('resource').map((e) => e.name)")
                if requests:
                    problems.append(f"network requests: {requests}")
                errors = [entry for entry in driver.get_log("browser")
                          if entry["level"] in ("SEVERE", "WARNING")]
                if errors:
                    problems.append(f"console: {errors}")
                print(("ok      " if not problems else "FAILED  ") + name)
                for problem in problems:
                    print("        " + problem)
                    failures.append(f"{name}: {problem}")

            # Screenshots: a field with its parents highlighted, in light, dark and Japanese; a
            # failure with the field that broke the rule selected inside the marked place.
            shot_item = by_name.get("Image Height", image_id)["id"]
            p.open(sample_url + f"#item-{shot_item}")
            driver.save_screenshot(str(out / "page-light.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            p.open(sample_url + f"#item-{shot_item}")
            driver.save_screenshot(str(out / "page-dark.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            p.open(japanese_url + f"#item-{shot_item}")
            driver.save_screenshot(str(out / "page-ja.png"))
            p.open(warned_url + "#warning-1")
            driver.save_screenshot(str(out / "page-warnings.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            p.open(warned_url + "#warning-1")
            driver.save_screenshot(str(out / "page-warnings-dark.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            failure_item = next(i["id"] for i in field_items if i["name"] == "Field Size")
            p.open(field_url + f"#item-{failure_item}")
            driver.save_screenshot(str(out / "page-failure.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            p.open(field_url + f"#item-{failure_item}")
            driver.save_screenshot(str(out / "page-failure-dark.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
            driver.set_window_size(800, 700)
            p.open(sample_url + f"#item-{shot_item}")
            driver.save_screenshot(str(out / "page-narrow.png"))
            errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
            if errors:
                failures.append(f"console while taking screenshots: {errors}")
        finally:
            driver.quit()

    print(f"screenshots: {out / 'page-light.png'}, {out / 'page-dark.png'}, "
          f"{out / 'page-ja.png'}, {out / 'page-narrow.png'}, {out / 'page-failure.png'}, "
          f"{out / 'page-failure-dark.png'}, {out / 'page-warnings.png'}, "
          f"{out / 'page-warnings-dark.png'}")
    if failures:
        print(f"{len(failures)} problem(s)")
        return 1
    print(f"{len(scenarios)} scenarios passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
