#!/usr/bin/python3
"""zda-dump --html in a real browser: headless Chromium, driven by Selenium, runs one table of
scenarios (an action, then the item that must be selected and the bytes that must be
highlighted), checks that the page asked the network for nothing and logged no error, and writes
screenshots of the sample in light, dark, Japanese and 800 px wide.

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

def tga_with_gaps() -> bytes:
    """A 4 x 2 true-colour TGA 2.0 file with 7 unclaimed bytes after its image data and 5 after
    its one developer field: two gaps to step through."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 4, 2, 24, 0)
    image = bytes(range(24))
    field = len(header) + len(image) + 7
    directory_offset = field + 4 + 5
    directory = struct.pack("<HHII", 1, 7, field, 4)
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


def flat_items(model):
    """The items in the page's order (item N of the hash), with depth, parent and subtree end."""
    items = []

    def add(item, parent, depth):
        if "levelMark" in item:
            return
        entry = dict(name=item["name"], offset=item.get("offset"), size=item.get("size"),
                     value=item.get("value"), parent=parent, depth=depth, id=len(items))
        items.append(entry)
        for child in item["children"]:
            add(child, entry["id"], depth + 1)
        entry["next"] = len(items)

    for top in model["items"]:
        add(top, -1, 0)
    return items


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

    def page(path, name, *options):
        target = out / name
        run = subprocess.run([args.dump, "--html", *options, "-o", str(target), str(path)],
                             check=True, capture_output=True, text=True)
        page.stderr[name] = run.stderr
        return target.resolve().as_uri()
    page.stderr = {}

    def model(path):
        run = subprocess.run([args.dump, "--json", "--lang", "en", str(path)], check=True,
                             capture_output=True)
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

            def resize(width, height):
                driver.set_window_size(width, height)
                p.settle()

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

            # Screenshots: a field with its parents highlighted, in light, dark and Japanese.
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
            driver.set_window_size(800, 700)
            p.open(sample_url + f"#item-{shot_item}")
            driver.save_screenshot(str(out / "page-narrow.png"))
            errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
            if errors:
                failures.append(f"console while taking screenshots: {errors}")
        finally:
            driver.quit()

    print(f"screenshots: {out / 'page-light.png'}, {out / 'page-dark.png'}, "
          f"{out / 'page-ja.png'}, {out / 'page-narrow.png'}")
    if failures:
        print(f"{len(failures)} problem(s)")
        return 1
    print(f"{len(scenarios)} scenarios passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
