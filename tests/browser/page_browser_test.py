#!/usr/bin/python3
"""zda-dump --html in a real browser: headless Chromium, driven by Selenium, runs scenarios, each a
table of steps (an action, then the item that must be selected and the bytes that must be
highlighted), checks after every step that the page asked the network for nothing, logged no error
and broke no rule of its content security policy, and writes screenshots of the sample in light,
dark, Japanese and 800 px wide, of a file whose analysis fails and of one the checks warn about.

The test reaches the page as a reader does, through what it shows: the selected row of the tree,
the info pane, the highlighted cells of the hex view. The page carries nothing for it.

All scenarios run in one browser session, in the order listed; --only NAME (repeatable) runs some,
--list names them. Exit status 77 (skipped) when Chromium, its driver or Selenium is missing,
except under CI=true, where that is a failure.
"""

import argparse
import functools
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import types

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


def tga_picture() -> bytes:
    """A 48 x 32 run-length TGA file of 32-bit pixels stored from the top left: colour bands,
    flat squares that make runs, and a disc of opaque pixels on transparent ones."""
    width, height = 48, 32
    body = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32,
                                 0x28))
    for y in range(height):
        row = []
        for x in range(width):
            colour = (x * 5 % 256, 128 + (y * 4) % 128, (x * y) % 256)
            if (x // 8 + y // 8) % 3 == 0:
                colour = (200, 90, 40)
            inside = (x - width / 2) ** 2 + (y - height / 2) ** 2 < (height / 2.2) ** 2
            row.append(bytes(colour) + (b"\xff" if inside else b"\0"))
        x = 0
        while x < width:
            same = 1
            while x + same < width and same < 128 and row[x + same] == row[x]:
                same += 1
            if same > 1:
                body += bytes([0x80 | (same - 1)]) + row[x]
                x += same
                continue
            count = 1
            while x + count < width and count < 128 and row[x + count] != row[x + count - 1]:
                count += 1
            body += bytes([count - 1]) + b"".join(row[x:x + count])
            x += count
    return bytes(body)


def rle_packets(data, offset, pixels, size):
    """The packets of TGA run-length data, each (offset, byte count, run, first pixel, pixels)."""
    packets, pixel = [], 0
    while pixel < pixels:
        head = data[offset]
        count = (head & 0x7F) + 1
        run = bool(head & 0x80)
        length = 1 + (size if run else count * size)
        packets.append((offset, length, run, pixel, count))
        offset += length
        pixel += count
    return packets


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


def extent(offset, size):
    """The offset and end the info pane gives for bytes: (offset, offset + size), the end None
    without a size, both None without an offset."""
    if offset is None:
        return (None, None)
    return (offset, None if size is None else offset + size)


def place_extent(model):
    diagnosis = model["diagnosis"]
    return extent(diagnosis["offset"], diagnosis["size"])


# ---------------------------------------------------------------------------------------------
# The page, as the test sees it.

# The page's script has run to its end: the keys are listed and both views drawn.
READY = ("return document.readyState === 'complete' && !!document.querySelector('#keys kbd') && "
         "!!document.querySelector('#tree .row') && !!document.querySelector('#hex .row')")

# Set up in every page before its own script runs, by the test: the rules of the content security
# policy that the page broke.
WATCH_POLICY = """
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.policyViolations.push(event.violatedDirective + ' ' + event.blockedURI);
    });"""


class Page:
    def __init__(self, driver):
        self.driver = driver

    def state(self):
        """What the page shows of its selection: the tree's selected row, the info pane's title,
        offset and end ("0x1F (31)", the size in bytes aside), the highlighted cells and the
        cursor's cell of the hex view (those in sight), the current row of the checks' panel."""
        return self.driver.execute_script("""
            const info = document.getElementById('info');
            const cells = [...document.querySelectorAll('#hex .b.selected')]
                .map((cell) => Number(cell.dataset.o));
            const row = document.querySelector('#tree .row.selected');
            const chosen = document.querySelector('#tree .row[aria-selected="true"][data-item]');
            const finding = document.querySelector('#checks .row.current');
            const cursor = document.querySelector('#hex .b.cursor');
            const title = info.querySelector('h2');
            const extent = [...info.querySelectorAll('td')]
                .map((cell) => /^0x[0-9A-F]+ \\((\\d+)\\)$/.exec(cell.textContent))
                .filter(Boolean).map((match) => Number(match[1]));
            return {
              item: chosen ? Number(chosen.dataset.item) : -1,
              finding: finding ? Number(finding.dataset.finding) : -1,
              info: info.textContent,
              title: title ? title.textContent : null,
              start: extent.length ? extent[0] : null,
              end: extent.length > 1 ? extent[1] : null,
              cursor: cursor ? Number(cursor.dataset.o) : null,
              hash: location.hash,
              cells: cells.length ? [Math.min(...cells), Math.max(...cells) + 1] : null,
              treeRow: row ? Number(row.dataset.item) : null,
              active: document.activeElement.id,
              rows: [...document.querySelectorAll('#tree .row')]
                .filter((r) => r.style.display !== 'none').map((r) => Number(r.dataset.item)),
              status: document.getElementById('status').textContent,
              ready: """ + READY[len("return "):] + """,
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
        # gets ready is left for the check to report; one that does is looked at once its first
        # frame is drawn.
        self.driver.get(url)
        self.driver.refresh()
        try:
            WebDriverWait(self.driver, 10).until(lambda d: d.execute_script(READY))
        except TimeoutException:
            return
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => setTimeout(done, 0));")

    def settle(self, seconds=0.3):
        time.sleep(seconds)


# ---------------------------------------------------------------------------------------------
# The files the scenarios open, each written with its page and model when a scenario first asks
# for it, so that a scenario run alone makes only its own.

class Files:
    def __init__(self, dump, samples, out):
        self.dump = dump
        self.samples = pathlib.Path(samples)
        self.out = pathlib.Path(out)
        self.stderr = {}

    # A file whose analysis fails still gets its page, with exit status 1.
    def page(self, path, name, *options, status=0):
        target = self.out / name
        run = subprocess.run([self.dump, "--html", *options, "-o", str(target), str(path)],
                             capture_output=True, text=True)
        if run.returncode != status:
            raise AssertionError(f"zda-dump --html {path}: exit status {run.returncode}, not "
                                 f"{status}: {run.stderr}")
        self.stderr[name] = run.stderr
        return target.resolve().as_uri()

    def model(self, path, status=0, lang="en"):
        run = subprocess.run([self.dump, "--json", "--lang", lang, str(path)],
                             capture_output=True)
        if run.returncode != status:
            raise AssertionError(f"zda-dump --json {path}: exit status {run.returncode}")
        return json.loads(run.stdout)

    def write(self, name, data):
        path = self.out / name
        path.write_bytes(data)
        return path

    @functools.cached_property
    def sample(self):
        path = self.samples / "sample.tga"
        items = flat_items(self.model(path))
        by_name = {item["name"]: item for item in items}
        image_id = by_name["Image ID"]
        return types.SimpleNamespace(
            path=path, items=items, by_name=by_name, image_id=image_id,
            after_image_id=items[image_id["next"]],
            url=self.page(path, "sample.html", "--lang", "en"),
            ja_url=self.page(path, "sample-ja.html", "--lang", "ja"))

    @functools.cached_property
    def gaps(self):
        path = self.write("gaps.tga", tga_with_gaps())
        model = self.model(path)
        ranges = [(g["offset"], g["offset"] + g["size"]) for g in model["coverage"]["uncovered"]]
        assert len(ranges) == 2, ranges
        return types.SimpleNamespace(url=self.page(path, "gaps.html", "--lang", "en"),
                                     items=flat_items(model), ranges=ranges)

    @functools.cached_property
    def hostile(self):
        path = self.out / "</script><!--" / "<b>名前</b>\u2028<!--.tga"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(self.sample.path.read_bytes())
        return types.SimpleNamespace(url=self.page(path, "hostile.html", "--lang", "ja"),
                                     name=flat_items(self.model(path))[0]["name"])

    @functools.cached_property
    def raster(self):
        path = self.samples / "sample.ras"
        return types.SimpleNamespace(url=self.page(path, "sample-ras.html", "--lang", "en"),
                                     items=flat_items(self.model(path)))

    @functools.cached_property
    def tall(self):
        path = self.out / "tall.tga"
        size = write_tall_tga(path)
        return types.SimpleNamespace(url=self.page(path, "tall.html", "--lang", "en"),
                                     items=flat_items(self.model(path)), size=size)

    @functools.cached_property
    def many(self):
        path = self.write("many.tga", tga_with_many_gaps())
        model = self.model(path)
        stops = sorted([(r["offset"], r["offset"] + r["size"], kind)
                        for kind in ("uncovered", "overlapping")
                        for r in model["coverage"][kind]])
        return types.SimpleNamespace(url=self.page(path, "many.html", "--lang", "en"),
                                     items=flat_items(model), stops=stops)

    @functools.cached_property
    def warned(self):
        path = self.write("warned.tga", tga_with_warnings())
        model = self.model(path)
        warnings = model["warnings"]
        assert [(w["id"], w["offset"]) for w in warnings] == [
            ("tga-no-footer", None), ("tga-descriptor-reserved-bits", 0x11),
            ("trailing-data", 0x40)], warnings
        return types.SimpleNamespace(
            url=self.page(path, "warned.html", "--lang", "en"),
            ja_url=self.page(path, "warned-ja.html", "--lang", "ja"),
            model=model, items=flat_items(model), warnings=warnings)

    @functools.cached_property
    def pieces(self):
        data = tga_in_pieces()
        path = self.write("pieces.tga", data)
        return types.SimpleNamespace(
            url=self.page(path, "pieces.html", "--lang", "en", "--html-bytes", "all"), bytes=data)

    # Larger than the 64 MiB a page carries whole.
    @functools.cached_property
    def large(self):
        path = self.out / "large.tga"
        write_sparse_tga(path, 4096, 4097)
        return types.SimpleNamespace(
            url=self.page(path, "large.html", "--lang", "en", "--html-bytes", "all"))

    @functools.cached_property
    def picture(self):
        data = tga_picture()
        path = self.write("picture.tga", data)
        return types.SimpleNamespace(
            url=self.page(path, "picture.html", "--lang", "en"), data=data, width=48, height=32,
            packets=rle_packets(data, 18, 48 * 32, 4), items=flat_items(self.model(path)))

    # Files whose analysis fails: a developer field past the developer area (the place inside the
    # file, bytes not read on both sides of it), a file cut short in its image data (the place
    # runs past the end of the file), and a TGA file under a name the plug-in does not take (no
    # place, a hint).
    @functools.cached_property
    def field(self):
        path = self.write("field-past-area.tga", tga_with_gaps(field_size=400))
        model = self.model(path, status=1)
        place, unread = place_cells(model), unread_ranges(model)
        assert model["items"] == [] and model["coverage"] is None, model
        assert place and place[1] <= model["fileSize"], place
        assert unread[0][1] <= place[0] < place[1] <= unread[-1][0], unread
        return types.SimpleNamespace(
            url=self.page(path, "field-past-area.html", "--lang", "en", status=1), model=model,
            items=flat_items(model, "partialItems"), unread=unread)

    @functools.cached_property
    def cut(self):
        path = self.write("cut-short.tga", tga_with_gaps()[:30])
        model = self.model(path, status=1)
        assert place_cells(model) == (18, 31), model["diagnosis"]
        return types.SimpleNamespace(
            url=self.page(path, "cut-short.html", "--lang", "en", status=1),
            ja_url=self.page(path, "cut-short-ja.html", "--lang", "ja", status=1),
            model=model, ja_model=self.model(path, status=1, lang="ja"))

    @functools.cached_property
    def unknown(self):
        path = self.write("sample.targa", self.sample.path.read_bytes())
        model = self.model(path, status=1)
        assert model["diagnosis"]["hint"] and place_cells(model) is None
        return types.SimpleNamespace(
            url=self.page(path, "unknown.html", "--lang", "en", status=1), model=model)


class Session:
    """One browser, its page and the files: what every scenario and check is given."""

    def __init__(self, driver, files):
        self.driver = driver
        self.p = Page(driver)
        self.f = files


# ---------------------------------------------------------------------------------------------
# Checks: each takes the page's state after a step and gives the problems it finds.

def expect_item(items, item_id, cursor=None):
    def check(state):
        item = items[item_id]
        want = item_range(item)
        problems = []
        if state["item"] != item_id:
            problems.append(f"item {state['item']}, not {item_id} ({item['name']})")
        if state["title"] != item["name"]:
            problems.append(f"the info pane shows {state['title']!r}")
        got = (state["start"], state["end"])
        if got != extent(item["offset"], item["size"]):
            problems.append(f"offset and end {got}, not those of {want}")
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
        if at is None:
            return ["no cursor in sight"]
        return expect_item(items, holder(items, at)["id"], at)(state)
    return check

def expect_gap(s, index):
    def check(state):
        want = s.f.gaps.ranges[index]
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

def expect_filtered(s, word):
    def check(state):
        shown = [s.f.sample.items[i] for i in state["rows"]]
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
        return problems + expect_item(s.f.sample.items, first["id"])(state)
    return check

def expect_hash(hash_text):
    def check(state):
        return [] if state["hash"] == hash_text else [f"hash {state['hash']}"]
    return check

def expect_byte_in_sight(s, offset):
    def check(state):
        in_sight = s.driver.execute_script("""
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

def expect_bytes_in_sight(s, start, end):
    return both(expect_byte_in_sight(s, start), expect_byte_in_sight(s, end - 1))

def expect_gap_entry_in_sight(s, state):
    problem = s.driver.execute_script("""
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
def expect_stop(s, index):
    start, end, kind = s.f.many.stops[index]
    def check(state):
        if kind == "overlapping":
            problems = expect_holder(s.f.many.items, start)(state)
        elif (state["item"], state["start"], state["end"]) != (-1, start, end):
            problems = [f"selection {state['item']} {state['start']}-{state['end']}, "
                        f"not the gap {start}-{end}"]
        else:
            problems = expect_gap_entry_in_sight(s, state)
        return problems + expect_bytes_in_sight(s, start, end)(state)
    return check

# Every pane inside the window, none narrower than it can be read.
def expect_layout(s, narrowest_tree):
    def check(state):
        return s.driver.execute_script("""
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
def expect_strip_selection(s, items, file_size):
    def check(state):
        seen = s.driver.execute_script("""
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
def expect_note(s, shown, active=None, words=()):
    def check(state):
        note = s.driver.execute_script("""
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

def expect_cells(s, offsets):
    def check(state):
        texts = s.driver.execute_script(
            "return arguments[0].map((o) => {"
            "  const cell = document.querySelector(`#hex .b[data-o=\"${o}\"]`);"
            "  return cell ? cell.textContent : null; });", offsets)
        want = [f"{s.f.pieces.bytes[o]:02X}" for o in offsets]
        return [] if texts == want else [f"bytes {texts}, not {want}"]
    return check

def expect_stderr(s, name, text):
    def check(state):
        return [] if text in s.f.stderr[name] else [
            f"stderr {s.f.stderr[name]!r} without {text!r}"]
    return check

# A failure's page: the banner with the plug-in's message, the reason and any hint, in
# the page's language; a button to the place when there is one.
def expect_banner(s, the_model, title):
    def check(state):
        banner = s.driver.execute_script("""
            const banner = document.getElementById('failure');
            const go = banner.querySelector('button.go');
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

def expect_no_banner(s):
    return lambda state: [] if s.driver.execute_script(
        "return document.getElementById('failure').hidden && "
        "!document.querySelector('#tree .row.stop')") else [
            "a banner or a partial tree on a successful file"]


# The place selected: its cells highlighted, each of them marked as the place, the info
# pane and the entry of the list on it.
def expect_place(s, the_model, hash_text=None):
    def check(state):
        start, end = place_cells(the_model)
        diagnosis = the_model["diagnosis"]
        problems = []
        if (state["item"], state["start"], state["end"]) != \
                (-1, *extent(diagnosis["offset"], diagnosis["size"])):
            problems.append(f"selection {state['item']} {state['start']}-"
                            f"{state['end']}, not the place {diagnosis}")
        if not state["cells"] or state["cells"][0] != start or \
                state["cells"][1] > end:
            problems.append(f"highlighted cells {state['cells']}, not from {start}")
        seen = s.driver.execute_script("""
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
def expect_partial_tree(s, items):
    def check(state):
        rows = s.driver.execute_script("""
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
def expect_failure_marks(s, the_model, unread):
    def check(state):
        cells = place_cells(the_model)
        seen = s.driver.execute_script("""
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

def expect_end_cell(s, size):
    def check(state):
        seen = s.driver.execute_script("""
            const end = document.querySelector(`#hex .b[data-o="${arguments[0]}"]`);
            return end ? {text: end.textContent, classes: end.className,
                          title: end.title} : null;""", size)
        if not seen or seen["text"] != "EOF" or "place" not in seen["classes"] or \
                not seen["title"]:
            return [f"the end of the file is {seen}"]
        return []
    return check

def click_stop_row(s):
    s.driver.find_element(By.CSS_SELECTOR, "#tree .row.stop .name").click()

def resize(s, width, height):
    s.driver.set_window_size(width, height)
    s.p.settle()

# The checks: the panel lists what zda-dump --check finds, the hex view marks their
# bytes, the strip their place, and the tree the fields they start in, by the rule of
# the tree of zda-dump.
def seen_checks(s):
    return s.driver.execute_script("""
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
        };""", [w["offset"] for w in s.f.warned.warnings if w["offset"] is not None],
        s.f.warned.model["fileSize"])

def expect_checks(s, summary, legend):
    def check(state):
        seen = seen_checks(s)
        problems = []
        if summary not in (seen["summary"] or ""):
            problems.append(f"the summary {seen['summary']!r}")
        if [at for at, _ in seen["rows"]] != list(range(len(s.f.warned.warnings))):
            problems.append(f"the panel lists {seen['rows']}")
        for (at, text), found in zip(seen["rows"], s.f.warned.warnings):
            where = "—" if found["offset"] is None else f"0x{found['offset']:X}"
            for word in (found["severity"], found["id"], where, found["text"]):
                if word not in text:
                    problems.append(f"no {word!r} in the row {text!r}")
        cells = [finding_cells(found, s.f.warned.model["fileSize"]) for found in s.f.warned.warnings]
        want = sorted({o for at in cells if at for o in range(*at)})
        if seen["warned"] != want:
            problems.append(f"bytes marked {seen['warned']}, not {want}")
        # The rows in sight: the tree opens two levels at first.
        fields = sorted({(i, "warn") for found in s.f.warned.warnings
                         for i in finding_fields(s.f.warned.items, found)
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

def expect_no_checks(s, summary):
    def check(state):
        seen = seen_checks(s)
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
def expect_finding(s, index):
    found = s.f.warned.warnings[index]
    def check(state):
        cells = finding_cells(found, s.f.warned.model["fileSize"])
        problems = []
        got = (state["item"], state["finding"], state["start"], state["end"])
        want = (-1, index) + extent(found["offset"], found["size"])
        if got != want:
            problems.append(f"selection {got}, not {want}")
        if state["cells"] != (list(cells) if cells else None):
            problems.append(f"highlighted cells {state['cells']}, not {cells}")
        if found["text"] not in state["info"] or found["id"] not in state["info"]:
            problems.append(f"the info pane shows {state['info']!r}")
        if state["hash"] != f"#warning-{index}":
            problems.append(f"hash {state['hash']}")
        seen = s.driver.execute_script("""
            return {
              current: [...document.querySelectorAll('#checks .row.current')]
                .map((r) => Number(r.dataset.finding)),
              parents: [...document.querySelectorAll('#tree .row.parent')]
                .filter((r) => r.querySelector('.badge').textContent)
                .map((r) => Number(r.dataset.item)),
            };""")
        if seen["current"] != [index]:
            problems.append(f"the panel marks {seen['current']}")
        fields = finding_fields(s.f.warned.items, found)
        if sorted(seen["parents"]) != fields:
            problems.append(f"tree rows {seen['parents']} shown with their mark, "
                            f"not {fields}")
        return problems
    return check

def click_finding(s, index):
    s.driver.find_element(By.CSS_SELECTOR,
                        f'#checks .row[data-finding="{index}"]').click()

def click_badge(s, name):
    for row in s.driver.find_elements(By.CSS_SELECTOR, "#tree .row"):
        if row.is_displayed() and row.find_element(By.CLASS_NAME, "name").text == name:
            row.find_element(By.CLASS_NAME, "badge").click()
            return
    raise AssertionError(f"no tree row {name!r} in sight")

def expect_info(words):
    def check(state):
        return [f"no {word!r} in the info pane" for word in words
                if word not in state["info"]]
    return check


# The test reads the picture from a copy of its canvas, made for reading: the page's own canvas
# is made for drawing, and reading it back again and again draws a warning in the console.
CANVAS_COPY = """(() => {
    const shown = document.getElementById('picture-canvas');
    const copy = document.createElement('canvas');
    copy.width = shown.width;
    copy.height = shown.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(shown, 0, 0);
    return context;
  })()"""


# The picture: where a pixel lies on its canvas (the view fits the picture in the canvas, one
# preview pixel at most 64 screen pixels), and what the canvas shows there.
def picture_geometry(s, width, height):
    box = s.driver.execute_script(
        "const c = document.getElementById('picture-canvas');"
        "return c.hidden ? null : [c.clientWidth, c.clientHeight];")
    if not box:
        raise AssertionError("the page shows no picture")
    zoom = min(box[0] / width, box[1] / height, 64)
    return zoom, (box[0] - width * zoom) / 2, (box[1] - height * zoom) / 2, box


def pixel_point(s, width, height, x, y):
    """The canvas point at the middle of picture pixel (x, y)."""
    zoom, left, top, _ = picture_geometry(s, width, height)
    return left + (x + 0.5) * zoom, top + (y + 0.5) * zoom


def hover_pixel(s, width, height, x, y, click=False):
    canvas = s.driver.find_element(By.ID, "picture-canvas")
    px, py = pixel_point(s, width, height, x, y)
    _, _, _, box = picture_geometry(s, width, height)
    actions = ActionChains(s.driver).move_to_element_with_offset(
        canvas, int(px - box[0] / 2), int(py - box[1] / 2))
    (actions.click() if click else actions).perform()


def canvas_area(s, width, height, x, y):
    """The canvas's pixels inside picture pixel (x, y), a frame's width in from its edges."""
    zoom, left, top, _ = picture_geometry(s, width, height)
    margin = 4
    return s.driver.execute_script(
        "const [x, y, w, h] = arguments;"
        "const data = " + CANVAS_COPY + ".getImageData(x, y, w, h).data;"
        "const out = [];"
        "for (let i = 0; i < data.length; i += 4) out.push([data[i], data[i + 1], data[i + 2]]);"
        "return out;",
        int(left + x * zoom) + margin, int(top + y * zoom) + margin,
        max(1, int(zoom) - 2 * margin), max(1, int(zoom) - 2 * margin))


def canvas_colour(s, width, height, x, y):
    px, py = pixel_point(s, width, height, x, y)
    return canvas_point(s, px, py)


def canvas_point(s, x, y):
    return s.driver.execute_script(
        "return [..." + CANVAS_COPY + ".getImageData(arguments[0], arguments[1], 1, 1).data]"
        ".slice(0, 3);", int(x), int(y))


def near(colour, want, slack=8):
    return all(abs(a - b) <= slack for a, b in zip(colour, want))


def expect_pixel(x, y, start, end, path_words):
    """The side pane on pixel (x, y), its bytes [start, end) selected in the hex view."""
    def check(state):
        problems = []
        if state["title"] != f"Pixel ({x}, {y})":
            problems.append(f"the info pane shows {state['title']!r}")
        if (state["start"], state["end"]) != (start, end):
            problems.append(f"bytes {state['start']}-{state['end']}, not {start}-{end}")
        if state["cells"] != [start, end]:
            problems.append(f"hex cells {state['cells']} highlighted, not {start}-{end}")
        for word in path_words:
            if word not in state["info"]:
                problems.append(f"no {word!r} in the info pane")
        return problems
    return check


# ---------------------------------------------------------------------------------------------
# The scenarios, in the order a whole run takes them: each a function of the session that gives
# its table of steps (a name, an action, a check of the state after it), its first step opening
# the page it needs, so that each runs alone as well as in the run.

SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


@scenario
def tree_and_hex(s):
    """The sample: the tree and the hex view, clicks and keys, go to, the filter, copy."""
    sample_url, sample_items = s.f.sample.url, s.f.sample.items
    image_id, after_image_id = s.f.sample.image_id, s.f.sample.after_image_id
    return [
        ("open the page", lambda: s.p.open(sample_url),
         lambda state: [] if state["item"] == 0 else [f"item {state['item']} selected"]),
        ("click the tree item Image ID", lambda: s.p.click_tree("Image ID"),
         both(expect_item(sample_items, image_id["id"]),
              expect_hash(f"#item-{image_id['id']}"))),
        ("Down in the tree", lambda: s.p.keys(Keys.ARROW_DOWN),
         expect_item(sample_items, after_image_id["id"])),
        ("Up in the tree", lambda: s.p.keys(Keys.ARROW_UP),
         expect_item(sample_items, image_id["id"])),
        ("Home in the tree", lambda: s.p.keys(Keys.HOME), expect_item(sample_items, 0)),
        ("click byte 0x2", lambda: s.p.click_byte(2),
         both(expect_holder(sample_items, 2), expect_hash("#0x2"))),
        ("Left in the tree goes to the parent",
         lambda: (s.driver.execute_script("document.getElementById('tree').focus()"),
                  s.p.keys(Keys.ARROW_LEFT)),
         expect_item(sample_items, holder(sample_items, 2)["parent"])),
        ("click byte 0x5", lambda: s.p.click_byte(5), expect_holder(sample_items, 5)),
        ("Right in the hex view", lambda: s.p.keys(Keys.ARROW_RIGHT),
         expect_holder(sample_items, 6)),
        ("Down in the hex view", lambda: s.p.keys(Keys.ARROW_DOWN),
         expect_holder(sample_items, 0x16)),
        ("Page Down in the hex view", lambda: s.p.keys(Keys.PAGE_DOWN),
         expect_holder(sample_items)),
        ("Page Up in the hex view", lambda: s.p.keys(Keys.PAGE_UP),
         expect_holder(sample_items, 0x16)),
        ("g 0x21 Enter", lambda: s.p.keys("g", "0x21", Keys.ENTER),
         both(expect_holder(sample_items, 0x21), expect_hash("#0x21"))),
        ("g 600 Enter (decimal; g selects what the box held)",
         lambda: s.p.keys("g", "600", Keys.ENTER),
         expect_holder(sample_items, 600)),
        ("/ GAMMA Enter filters by name, any case",
         lambda: s.p.keys("/", "GAMMA", Keys.ENTER), expect_filtered(s, "gamma")),
        ("Escape in the filter shows every item again",
         lambda: s.p.keys("/", Keys.ESCAPE),
         lambda state: [] if len(state["rows"]) > 10 else ["tree still filtered"]),
        ("c copies the offset", lambda: (s.p.keys("c"), s.p.settle()),
         lambda state: [] if "0x" in state["status"] else [f"status {state['status']}"]),
    ]


@scenario
def hashes(s):
    """The sample reloaded with a hash: an item, a byte, and hashes it ignores."""
    sample_url, sample_items = s.f.sample.url, s.f.sample.items
    after_image_id = s.f.sample.after_image_id
    return [
        ("reload with #item-N",
         lambda: s.p.open(sample_url + f"#item-{after_image_id['id']}"),
         expect_item(sample_items, after_image_id["id"])),
        ("reload with #0x13", lambda: s.p.open(sample_url + "#0x13"),
         expect_holder(sample_items, 0x13)),
        ("a hash with a stray % is ignored", lambda: s.p.open(sample_url + "#%"),
         expect_start),
        ("a hash cut inside an escape is ignored",
         lambda: s.p.open(sample_url + "#item-1%E3%81"), expect_start),
        ("an unknown hash is ignored", lambda: s.p.open(sample_url + "#item-99999"),
         expect_start),
        ("a page that carries every byte has no note on bytes not carried",
         lambda: None, expect_note(s, False)),
    ]


@scenario
def gaps(s):
    """A file with two gaps: n and N, a click in a gap, its hash."""
    gaps_url, gap_items, gap_ranges = s.f.gaps.url, s.f.gaps.items, s.f.gaps.ranges
    return [
        ("open a file with gaps", lambda: s.p.open(gaps_url), lambda state: []),
        ("n goes to the first gap", lambda: s.p.keys("n"), expect_gap(s, 0)),
        ("n goes to the next gap", lambda: s.p.keys("n"), expect_gap(s, 1)),
        ("N goes back", lambda: s.p.keys("N"), expect_gap(s, 0)),
        ("click a byte in a gap", lambda: s.p.click_byte(gap_ranges[1][0] + 1),
         both(expect_gap(s, 1), expect_hash(f"#0x{gap_ranges[1][0] + 1:X}"))),
        ("reload with the gap's hash", lambda: s.p.open(gaps_url + "#0x2A"),
         expect_gap(s, 0) if gap_ranges[0][0] <= 0x2A < gap_ranges[0][1] else
         expect_holder(gap_items, 0x2A)),
    ]


@scenario
def markup_name(s):
    """A file named with markup."""
    hostile_url, hostile_name = s.f.hostile.url, s.f.hostile.name
    return [
        ("a file named with markup shows the name as text", lambda: s.p.open(hostile_url),
         lambda state: [] if s.driver.execute_script(
             "return document.getElementById('file-name').textContent") == hostile_name
         and s.driver.find_elements(By.CSS_SELECTOR, "#tree b, #bar b") == []
         else ["the name was not shown as text"]),
    ]


@scenario
def sun_raster(s):
    """The Sun raster sample."""
    raster_url, raster_items = s.f.raster.url, s.f.raster.items
    return [
        ("open the Sun raster sample", lambda: s.p.open(raster_url),
         lambda state: [] if state["item"] == 0 else [f"item {state['item']} selected"]),
        ("click its byte 0x4", lambda: s.p.click_byte(4), expect_holder(raster_items, 4)),
    ]


@scenario
def tall_file(s):
    """A 40 MiB file: a hex view taller than a browser draws, bytes in windows."""
    tall_url, tall_items, tall_size = s.f.tall.url, s.f.tall.items, s.f.tall.size
    return [
        ("open a 40 MiB file", lambda: s.p.open(tall_url), lambda state: []),
        ("click the image data in the tree", lambda: s.p.click_tree(tall_items[-1]["name"]),
         expect_item(tall_items, len(tall_items) - 1)),
        ("End in the hex view goes to the last byte",
         lambda: (s.driver.execute_script("document.getElementById('hex').focus()"),
                  s.p.keys(Keys.END)),
         both(expect_holder(tall_items, tall_size - 1),
              expect_byte_in_sight(s, tall_size - 1))),
        ("g 0x1234567 Enter", lambda: s.p.keys("g", "0x1234567", Keys.ENTER),
         both(expect_holder(tall_items, 0x1234567), expect_byte_in_sight(s, 0x1234567),
              expect_note(s, True, True, ["--html-bytes all", "around every item"]))),
        ("Page Down from there", lambda: s.p.keys(Keys.PAGE_DOWN),
         lambda state: expect_byte_in_sight(s, state["cursor"])(state)),
        ("reload with #0x2000000", lambda: s.p.open(tall_url + "#0x2000000"),
         both(expect_holder(tall_items, 0x2000000), expect_byte_in_sight(s, 0x2000000))),
        ("at its start, the note is there", lambda: s.p.open(tall_url + "#0x1"),
         both(expect_holder(tall_items, 1), expect_note(s, True))),
        ("one byte of 40 MiB shows on the strip", lambda: None,
         expect_strip_selection(s, tall_items, tall_size)),
    ]


@scenario
def strip(s):
    """The strip of the sample."""
    sample_url, sample_items, sample = s.f.sample.url, s.f.sample.items, s.f.sample.path
    return [
        ("the sample's strip", lambda: s.p.open(sample_url + "#0x30"),
         both(expect_holder(sample_items, 0x30),
              expect_strip_selection(s, sample_items, len(sample.read_bytes())))),
    ]


@scenario
def many_gaps(s):
    """A file with many gaps, an overlap and long values."""
    many_url, many_items, many_stops = s.f.many.url, s.f.many.items, s.f.many.stops
    return [
        ("open a file with many gaps", lambda: s.p.open(many_url), expect_start),
        *[(f"n goes to stop {i}", lambda: s.p.keys("n"), expect_stop(s, i))
          for i in range(len(many_stops))],
        ("n from the last goes round to the first", lambda: s.p.keys("n"), expect_stop(s, 0)),
        ("N goes round to the last", lambda: s.p.keys("N"),
         expect_stop(s, len(many_stops) - 1)),
        *[(f"N goes back to stop {i}", lambda: s.p.keys("N"), expect_stop(s, i))
          for i in range(len(many_stops) - 2, 0, -1)],
        ("/ quokka finds a word past what the tree row shows",
         lambda: s.p.keys("/", "quokka", Keys.ENTER),
         expect_item(many_items, next(i["id"] for i in many_items
                                      if i["name"] == "Image ID"))),
        ("/ 03be finds a value by its bytes", lambda: s.p.keys("/", "03be", Keys.ENTER),
         expect_value(many_items, 0xBE03)),
        ("/ 04 be too, a byte apart", lambda: s.p.keys("/", "04 be", Keys.ENTER),
         expect_value(many_items, 0xBE04)),
        ("Escape in the filter", lambda: s.p.keys("/", Keys.ESCAPE), lambda state: []),
    ]


@scenario
def checks(s):
    """What the checks find, beside what it concerns."""
    warned_url, warned_ja_url = s.f.warned.url, s.f.warned.ja_url
    warned_items, warnings = s.f.warned.items, s.f.warned.warnings
    sample_url = s.f.sample.url
    return [
        ("a file the checks warn about: the panel, the marked bytes and fields",
         lambda: s.p.open(warned_url),
         both(expect_start, expect_checks(s, "2 warn, 1 info", "check finding"))),
        ("click a finding in the panel", lambda: click_finding(s, 2), expect_finding(s, 2)),
        ("w goes round to the first finding with a place", lambda: s.p.keys("w"),
         expect_finding(s, 1)),
        ("W goes back", lambda: s.p.keys("W"), expect_finding(s, 2)),
        ("a finding without a place selects no bytes", lambda: click_finding(s, 0),
         expect_finding(s, 0)),
        ("w from it goes to the first with a place", lambda: s.p.keys("w"),
         expect_finding(s, 1)),
        ("a click on the mark of a field in the tree",
         lambda: (s.p.keys(Keys.HOME), click_badge(s, "Unkown Data")), expect_finding(s, 2)),
        ("reload with #warning-1", lambda: s.p.open(warned_url + "#warning-1"),
         expect_finding(s, 1)),
        ("a marked byte selects its field, whose pane tells the finding",
         lambda: s.p.click_byte(0x41),
         both(expect_holder(warned_items, 0x41),
              expect_info(["warn: trailing-data", warnings[2]["text"]]))),
        ("the checks in Japanese", lambda: s.p.open(warned_ja_url),
         expect_checks(s, "警告 (warn) 2 件、情報 (info) 1 件", "チェックの指摘")),
        ("a file no rule fires on says so", lambda: s.p.open(sample_url),
         expect_no_checks(s, "No rule of zda-dump --check fires")),
    ]


@scenario
def pieces(s):
    """Bytes in pieces; a file larger than a page carries."""
    pieces_url, pieces_bytes, large_url = s.f.pieces.url, s.f.pieces.bytes, s.f.large.url
    return [
        ("every byte of a file in three pieces", lambda: s.p.open(pieces_url + "#0xC0000"),
         expect_cells(s, [0xBFFFE, 0xBFFFF, 0xC0000, 0xC0001])),
        ("the second piece's end", lambda: s.p.open(pieces_url + "#0x180000"),
         expect_cells(s, [0x17FFFF, 0x180000])),
        ("the last byte", lambda: s.p.open(pieces_url + f"#0x{len(pieces_bytes) - 1:X}"),
         expect_cells(s, [len(pieces_bytes) - 2, len(pieces_bytes) - 1])),
        ("--html-bytes all past 64 MiB gives windows and says so",
         lambda: s.p.open(large_url + "#0x2000000"),
         both(lambda state: [] if state["ready"] else ["the page never got ready"],
              expect_stderr(s, "large.html", "note: a page carries at most 64 MiB"),
              expect_note(s, True, True, ["at most 64 MiB"]))),
    ]


@scenario
def failures(s):
    """Files whose analysis fails."""
    field_url, field_model, field_items = s.f.field.url, s.f.field.model, s.f.field.items
    field_unread = s.f.field.unread
    cut_url, cut_ja_url, cut_model = s.f.cut.url, s.f.cut.ja_url, s.f.cut.model
    cut_ja_model = s.f.cut.ja_model
    unknown_url, unknown_model = s.f.unknown.url, s.f.unknown.model
    sample_url = s.f.sample.url
    return [
        ("a failure's page opens at where the analysis stopped",
         lambda: s.p.open(field_url),
         both(expect_ready, expect_banner(s, field_model, "The analysis failed"),
              expect_place(s, field_model), expect_partial_tree(s, field_items))),
        ("the place and the bytes not read are marked, a field of the partial tree "
         "selected", lambda: s.p.click_tree("Number of Tags"),
         both(expect_item(field_items, next(i["id"] for i in field_items
                                            if i["name"] == "Number of Tags")),
              expect_failure_marks(s, field_model, field_unread))),
        ("the banner's button goes to the place",
         lambda: s.driver.find_element(By.CSS_SELECTOR, "#failure button.go").click(),
         both(expect_place(s, field_model, "#failure"),
              lambda state: [] if state["active"] == "hex" else [
                  f"the focus on {state['active']!r}, not the hex view"])),
        ("click a byte not read", lambda: s.p.click_byte(field_unread[-1][0] + 1),
         expect_range(*field_unread[-1])),
        ("f goes to the place", lambda: s.p.keys("f"), expect_place(s, field_model)),
        ("n from the place goes to the bytes not read after it", lambda: s.p.keys("n"),
         expect_range(*field_unread[-1])),
        ("N goes back to the place", lambda: s.p.keys("N"), expect_place(s, field_model)),
        ("Home in the tree, then a click on its last row",
         lambda: (s.driver.execute_script("document.getElementById('tree').focus()"),
                  s.p.keys(Keys.HOME), click_stop_row(s)),
         expect_place(s, field_model)),
        ("reload with #failure", lambda: s.p.open(field_url + "#failure"),
         both(expect_place(s, field_model), expect_no_checks(s, None))),
        ("a file cut short: the place runs past the end of the file",
         lambda: s.p.open(cut_url),
         both(expect_banner(s, cut_model, "The analysis failed"), expect_place(s, cut_model),
              expect_end_cell(s, cut_model["fileSize"]),
              expect_failure_marks(s, cut_model, unread_ranges(cut_model)))),
        ("click the end of the file",
         lambda: (s.p.keys(Keys.HOME), s.p.click_byte(cut_model["fileSize"])),
         expect_place(s, cut_model, f"#0x{cut_model['fileSize']:X}")),
        ("in Japanese", lambda: s.p.open(cut_ja_url),
         both(expect_banner(s, cut_ja_model, "解析に失敗しました"),
              expect_range(*place_extent(cut_ja_model)))),
        ("a file the plug-in does not take: a banner with the hint, no place",
         lambda: s.p.open(unknown_url),
         both(expect_start, expect_banner(s, unknown_model, "The analysis failed"),
              expect_partial_tree(s, flat_items(unknown_model, "partialItems")),
              expect_failure_marks(s, unknown_model, unread_ranges(unknown_model)))),
        ("f without a place does nothing", lambda: s.p.keys("f"), expect_start),
        ("a successful file's page has no banner", lambda: s.p.open(sample_url),
         both(expect_start, expect_no_banner(s))),
    ]


@scenario
def picture(s):
    """The picture: a pixel selects its bytes, the hex cursor lights pixels, alpha alone."""
    f = s.f.picture
    width, height, data, packets = f.width, f.height, f.data, f.packets

    def packet_of(x, y):
        pixel = y * width + x  # stored from the top left
        return next(p for p in packets if p[3] <= pixel < p[3] + p[4])

    run = next(p for p in packets if p[2] and p[4] >= 3)
    raw = next(p for p in packets if not p[2] and p[4] >= 3)
    raw_x, raw_y = (raw[3] + 1) % width, (raw[3] + 1) // width
    raw_byte = raw[0] + 1 + 4  # the second pixel's first byte
    run_x, run_y = run[3] % width, run[3] // width
    plain = {}

    def remember():
        for pixel in range(run[3], run[3] + run[4]):
            at = (pixel % width, pixel // width)
            plain[at] = canvas_colour(s, width, height, *at)
        plain["other"] = canvas_colour(s, width, height, width - 1, height - 1)

    def expect_lit(state):
        problems = []
        for pixel in range(run[3], run[3] + run[4]):
            at = (pixel % width, pixel // width)
            if near(canvas_colour(s, width, height, *at), plain[at], 2):
                problems.append(f"pixel {at} of the run is not lit")
        other = canvas_colour(s, width, height, width - 1, height - 1)
        if not near(other, plain["other"], 2):
            problems.append(f"a pixel outside the run is lit: {other}, not {plain['other']}")
        return problems

    def expect_alpha_alone(on):
        def check(state):
            inside = canvas_colour(s, width, height, width // 2, height // 2)
            corner = canvas_colour(s, width, height, width - 1, height - 1)
            if on and not (near(inside, (255, 255, 255)) and near(corner, (0, 0, 0))):
                return [f"alpha alone shows {inside} inside the disc and {corner} outside"]
            if not on and near(corner, (0, 0, 0)):
                return ["a transparent pixel is drawn black, not over the checkerboard"]
            return []
        return check

    return [
        ("open a page with a picture", lambda: s.p.open(f.url),
         both(expect_start, lambda state: [] if "48 × 32" in s.driver.find_element(
             By.ID, "picture-facts").text else ["no size beside the picture"])),
        ("hover a pixel of a raw packet: its own bytes",
         lambda: hover_pixel(s, width, height, raw_x, raw_y),
         expect_pixel(raw_x, raw_y, raw_byte, raw_byte + 4,
                      ["Image Data", f"row {raw_y}", f"packet {packets.index(raw)}"])),
        ("click a pixel of a run: the whole packet, and its hash",
         lambda: hover_pixel(s, width, height, run_x, run_y, click=True),
         both(expect_pixel(run_x, run_y, run[0], run[0] + run[1], ["run"]),
              expect_hash(f"#pixel-{run_x}-{run_y}"))),
        ("the pixel's hash reloads it",
         lambda: (s.p.open(f.url + f"#pixel-{raw_x}-{raw_y}"), remember()),
         expect_pixel(raw_x, raw_y, raw_byte, raw_byte + 4, [])),
        ("the hex cursor on a run's header lights every pixel of the run",
         lambda: s.p.click_byte(run[0]), both(expect_holder(f.items, run[0]), expect_lit)),
        ("alpha alone", lambda: s.driver.find_element(By.ID, "alpha-only").click(),
         expect_alpha_alone(True)),
        ("alpha alone off", lambda: s.driver.find_element(By.ID, "alpha-only").click(),
         expect_alpha_alone(False)),
        ("zoom in and back", lambda: (s.driver.find_element(By.ID, "zoom-in").click(),
                                      s.driver.find_element(By.ID, "zoom-fit").click()),
         lambda state: []),
    ]


@scenario
def picture_cut_short(s):
    """A picture cut short: the pixels decoded, the rest hatched, the break marked."""
    cut_url, cut_model = s.f.cut.url, s.f.cut.model
    # 4 x 2 pixels of 24 bits from the bottom left, cut after the first stored row: the bottom
    # row is decoded, the top one is not, and decoding broke at its first pixel.
    width, height = 4, 2

    def expect_cut(state):
        problems = []
        note = s.driver.find_element(By.ID, "picture-note").text
        if "Decoding stopped" not in note:
            problems.append(f"the note under the picture says {note!r}")
        # Pixel (0, 1), whose byte the cursor stands on, is lit: (3, 1) is not.
        if not near(canvas_colour(s, width, height, 3, 1), (11, 10, 9)):
            problems.append(f"decoded pixel (3, 1) shows {canvas_colour(s, width, height, 3, 1)}")
        for x in range(1, width):
            area = canvas_area(s, width, height, x, 0)
            if not any(near(colour, (0xA0, 0xA0, 0xA0), 24) for colour in area):
                problems.append(f"pixel ({x}, 0) is not hatched")
        zoom, left, top, _ = picture_geometry(s, width, height)
        frame = canvas_point(s, left + zoom / 2, top - 1)
        if not near(frame, (0xD5, 0x5E, 0x00), 40):
            problems.append(f"the break is not marked: {frame} above pixel (0, 0)")
        return problems

    return [
        ("a file cut short inside its image data", lambda: s.p.open(cut_url),
         both(expect_place(s, cut_model), expect_cut)),
        ("a pixel not decoded selects nothing",
         lambda: hover_pixel(s, width, height, 2, 0, click=True),
         expect_place(s, cut_model)),
    ]


@scenario
def narrow_windows(s):
    """Narrow windows: last by default, as they change the window."""
    sample_url, sample_items = s.f.sample.url, s.f.sample.items
    return [
        ("at 800 px wide", lambda: (resize(s, 800, 700), s.p.open(sample_url + "#item-12")),
         both(expect_layout(s, 200), expect_item(sample_items, 12))),
        ("click byte 0x5 at 800 px", lambda: s.p.click_byte(5),
         expect_holder(sample_items, 5)),
        ("at 1000 px wide", lambda: (resize(s, 1000, 700), s.p.open(sample_url)),
         expect_layout(s, 200)),
        ("at 1400 px wide", lambda: (resize(s, 1400, 900), s.p.open(sample_url)),
         expect_layout(s, 220)),
    ]


@scenario
def content_security_policy(s):
    """The content security policy: the page's own script and style, by their digests, alone.

    The page runs under it, and the same page with one character of its script changed does not."""
    sample_url, sample_items = s.f.sample.url, s.f.sample.items

    def expect_policy(state):
        policy = s.driver.execute_script(
            "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]')"
            ".content")
        problems = [] if state["ready"] else ["the page never got ready"]
        for directive in ("script-src 'sha256-", "style-src 'sha256-", "default-src 'none'"):
            if directive not in policy:
                problems.append(f"no {directive!r} in the policy {policy!r}")
        if "unsafe" in policy:
            problems.append(f"the policy {policy!r} lets in what it does not name")
        return problems

    def changed_page():
        page = s.f.out / "sample-changed.html"
        text = (s.f.out / "sample.html").read_text(encoding="utf-8")
        at = text.index("<script>") + len("<script>")
        page.write_text(text[:at] + " " + text[at:], encoding="utf-8")
        s.p.open(page.as_uri())

    def expect_blocked(state):
        # The violation is what this step wants: taken from the log, not left for the run's check.
        logged = [entry["message"] for entry in s.driver.get_log("browser")]
        violations = s.driver.execute_script("return window.policyViolations || []")
        problems = [] if not state["ready"] else ["a changed script ran"]
        if not any("script-src" in violation for violation in violations):
            problems.append(f"no violation of script-src reported: {violations}")
        if not any("Content Security Policy" in message for message in logged):
            problems.append(f"no violation in the console: {logged}")
        s.driver.execute_script("window.policyViolations = []")
        return problems

    return [
        ("open the page under its policy", lambda: s.p.open(sample_url),
         both(expect_policy, expect_item(sample_items, 0))),
        ("a script changed by one character does not run", changed_page, expect_blocked),
    ]


@scenario
def screenshots(s):
    """Screenshots of the sample, a failure and the findings of the checks, light and dark.

    A field with its parents highlighted, in light, dark and Japanese; a failure with the field that
    broke the rule selected inside the marked place; the findings of the checks; the sample 800 px
    wide."""
    out, sample = s.f.out, s.f.sample
    shot_item = sample.by_name.get("Image Height", sample.image_id)["id"]
    failure_item = next(i["id"] for i in s.f.field.items if i["name"] == "Field Size")

    def dark(on):
        s.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-color-scheme", "value": "dark"}] if on else []})

    def shot(name, url, dark_mode=False, width=None):
        def take():
            dark(dark_mode)
            if width:
                s.driver.set_window_size(width, 700)
            s.p.open(url)
            s.driver.save_screenshot(str(out / name))
            dark(False)
            if width:
                s.driver.set_window_size(1400, 900)
        return (f"screenshot {name}", take, expect_ready)

    return [
        shot("page-light.png", sample.url + f"#item-{shot_item}"),
        shot("page-dark.png", sample.url + f"#item-{shot_item}", dark_mode=True),
        shot("page-ja.png", sample.ja_url + f"#item-{shot_item}"),
        shot("page-warnings.png", s.f.warned.url + "#warning-1"),
        shot("page-warnings-dark.png", s.f.warned.url + "#warning-1", dark_mode=True),
        shot("page-failure.png", s.f.field.url + f"#item-{failure_item}"),
        shot("page-failure-dark.png", s.f.field.url + f"#item-{failure_item}", dark_mode=True),
        shot("page-narrow.png", sample.url + f"#item-{shot_item}", width=800),
        shot("page-picture.png", s.f.picture.url + "#pixel-20-12"),
    ]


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
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_POLICY})
    return driver


def run_scenario(s, name):
    """Runs the steps of a scenario, printing each; gives the problems found."""
    failures = []
    for step, action, check in SCENARIOS[name](s):
        action()
        try:
            problems = check(s.p.state())
        except WebDriverException as error:
            # A page without the element a check looks at.
            problems = [f"the check failed: {error.msg}"]
        requests = s.driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name)")
        if requests:
            problems.append(f"network requests: {requests}")
        violations = s.driver.execute_script("return window.policyViolations || []")
        if violations:
            problems.append(f"content security policy violated: {violations}")
        errors = [entry for entry in s.driver.get_log("browser")
                  if entry["level"] in ("SEVERE", "WARNING")]
        if errors:
            problems.append(f"console: {errors}")
        print(("ok      " if not problems else "FAILED  ") + f"{name}: {step}")
        for problem in problems:
            print("        " + problem)
            failures.append(f"{name}: {step}: {problem}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", help="zda-dump")
    parser.add_argument("--samples", help="the folder of sample.tga")
    parser.add_argument("--out", help="where pages and screenshots go")
    parser.add_argument("--only", action="append", choices=list(SCENARIOS), metavar="NAME",
                        help="run this scenario (repeatable); all of them by default")
    parser.add_argument("--list", action="store_true", help="name the scenarios and stop")
    args = parser.parse_args()
    if args.list:
        for name, function in SCENARIOS.items():
            print(f"{name:24} {function.__doc__.splitlines()[0]}")
        return 0
    for option in ("dump", "samples", "out"):
        if not getattr(args, option):
            parser.error(f"--{option} is needed to run scenarios")
    for tool in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(tool):
            missing_tool(tool)
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    names = [name for name in SCENARIOS if not args.only or name in args.only]

    failures = []
    with tempfile.TemporaryDirectory() as user_data_dir:
        driver = start_browser(user_data_dir)
        try:
            s = Session(driver, Files(args.dump, args.samples, out))
            for name in names:
                failures += run_scenario(s, name)
        finally:
            driver.quit()

    if "screenshots" in names:
        print("screenshots: " + ", ".join(str(out / f"page-{kind}.png") for kind in (
            "light", "dark", "ja", "narrow", "failure", "failure-dark", "warnings",
            "warnings-dark", "picture")))
    if failures:
        print(f"{len(failures)} problem(s)")
        return 1
    print(f"{len(names)} scenarios passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
