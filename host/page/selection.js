// The selection: an item, or a range of bytes no item holds; the hex cursor; the hover.

const state = {
  item: -1,          // the selected item, -1 for none
  range: null,       // the highlighted bytes {start, end}, or null
  place: false,      // whether the selection is where a failed analysis stopped
  finding: -1,       // the selected finding of the checks, -1 for none
  cursor: 0,         // the byte the hex cursor stands on
  hover: null,       // the range under the pointer
  hoverItem: -1,
  pixel: null,       // the pixel of the picture whose bytes are selected, or null
  expanded: new Uint8Array(items.length),
  filter: '',
  visible: [],       // the items the tree shows, in order
  visibleIndex: new Int32Array(items.length), // where each item is in visible, -1 if not
};
for (const item of items) if (item.depth < 2) state.expanded[item.id] = 1;

function parentRanges() {
  if (state.item < 0) return [];
  // A pixel's bytes lie inside the item the tree selects: that item is a parent of them.
  const chain = ancestorsOf(items, state.item);
  if (state.pixel) chain.unshift(state.item);
  return chain.map((id) => items[id]).filter((item) => item.ranged)
    .map((item) => ({ start: item.offset, end: item.end }));
}

function setHash(hash) {
  if (location.hash !== hash) history.replaceState(null, '', hash);
}

// Selects an item; the cursor goes to its first byte unless a byte inside it was chosen.
function selectItem(id, options) {
  const opts = options || {};
  state.item = id;
  state.place = false;
  state.finding = -1;
  state.pixel = null;
  const item = id >= 0 ? items[id] : null;
  state.range = item ? itemRange(item) : null;
  if (item && opts.cursor === undefined && item.offset !== undefined && item.offset < fileSize) {
    state.cursor = item.offset;
  }
  if (opts.cursor !== undefined) state.cursor = opts.cursor;
  if (item) revealItem(id);
  if (!opts.keepHash) setHash(opts.cursor !== undefined ? '#' + hex(opts.cursor) : '#item-' + id);
  showInHex(opts);
  refresh();
}

// Puts the cursor on a byte and selects what holds it: the innermost item, else the gap.
function selectByte(offset, options) {
  const opts = options || {};
  const at = Math.max(0, Math.min(offset, Math.max(cellCount - 1, 0)));
  const holder = at < fileSize ? holderOf(at) : -1;
  if (holder >= 0) {
    selectItem(holder, {
      cursor: at, keepHash: opts.keepHash, scrollHex: opts.scrollHex, whole: opts.whole,
    });
    return;
  }
  if (inPlace(at)) {
    selectPlace({ cursor: at, keepHash: opts.keepHash, scrollHex: opts.scrollHex });
    return;
  }
  state.item = -1;
  state.place = false;
  state.finding = -1;
  state.pixel = null;
  state.cursor = at;
  const gap = rangeHolding(gapRanges, at) || rangeHolding(unreadRanges, at);
  state.range = gap ? { start: gap.start, end: gap.end } : { start: at, end: at + 1 };
  if (!opts.keepHash) setHash('#' + hex(at));
  showInHex(opts);
  refresh();
}

// Selects where a failed analysis stopped: the whole place brought into view, or with a cursor
// (a byte of the place clicked) that byte.
function selectPlace(options) {
  const opts = options || {};
  state.item = -1;
  state.place = true;
  state.finding = -1;
  state.pixel = null;
  state.range = { start: place.start, end: place.end };
  state.cursor = opts.cursor !== undefined ? opts.cursor : place.start;
  if (!opts.keepHash) setHash(opts.cursor !== undefined ? '#' + hex(opts.cursor) : '#failure');
  showInHex({ whole: opts.cursor === undefined, scrollHex: opts.scrollHex });
  refresh();
}

// Selects a finding of the checks: its bytes, brought into view whole, and the first field it
// starts in shown in the tree. A finding with no place in the file selects no bytes.
function selectFinding(index, options) {
  const opts = options || {};
  const found = findings[index];
  state.item = -1;
  state.place = false;
  state.finding = index;
  state.pixel = null;
  state.range = found.placed ? { start: found.start, end: found.end } : null;
  if (found.placed) state.cursor = found.start;
  if (fieldsOfFinding[index].length) revealItem(fieldsOfFinding[index][0]);
  if (!opts.keepHash) setHash('#warning-' + index);
  if (found.placed) showInHex({ whole: true });
  refresh();
}

// Scrolls the hex view to the cursor, or with whole: true to the whole of the selected range
// (n and N, the list of gaps), as much of it as the view holds.
function showInHex(opts) {
  if (opts.scrollHex === false) return;
  const range = state.range;
  if (opts.whole && range && range.start < cellCount) {
    hexView.showRange(Math.floor(range.start / 16),
                      Math.floor((Math.min(range.end, cellCount) - 1) / 16));
  } else {
    hexView.show(Math.floor(state.cursor / 16));
  }
}
