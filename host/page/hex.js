// The hex view.

const hexBox = $('hex');
const rowCount = Math.ceil(cellCount / 16);

(function drawHexHead() {
  const head = $('hex-head');
  const offset = document.createElement('span');
  offset.className = 'offset';
  offset.textContent = L.offset;
  const bytes = document.createElement('span');
  bytes.className = 'bytes';
  for (let i = 0; i < 16; i++) {
    const cell = document.createElement('span');
    cell.className = 'head-b';
    cell.textContent = i.toString(16).toUpperCase().padStart(2, '0');
    bytes.appendChild(cell);
  }
  head.append(offset, bytes);
})();

function makeHexRow() {
  const row = document.createElement('div');
  row.className = 'hex-row';
  const offset = document.createElement('span');
  offset.className = 'offset';
  const bytes = document.createElement('span');
  bytes.className = 'bytes';
  const chars = document.createElement('span');
  chars.className = 'chars';
  for (let i = 0; i < 16; i++) {
    bytes.appendChild(document.createElement('span'));
    chars.appendChild(document.createElement('span'));
  }
  row.append(offset, bytes, chars);
  return row;
}

const inRanges = (ranges, offset) => ranges.some((r) => offset >= r.start && offset < r.end);

function drawHexRow(row, index) {
  const base = index * 16;
  const [offsetCell, bytesBox, charsBox] = row.children;
  offsetCell.textContent = base.toString(16).toUpperCase().padStart(8, '0');
  const parents = parentRanges();
  let segment = segmentIndex(base);
  for (let i = 0; i < 16; i++) {
    const offset = base + i;
    const byteCell = bytesBox.children[i];
    const charCell = charsBox.children[i];
    if (offset >= fileSize) {
      if (offset < cellCount) {
        drawFileEnd(byteCell, charCell);
        continue;
      }
      byteCell.className = charCell.className = '';
      byteCell.textContent = charCell.textContent = '';
      byteCell.removeAttribute('data-o');
      continue;
    }
    while (segment + 1 < segments.starts.length && segments.starts[segment + 1] <= offset) {
      segment++;
    }
    const holder = segments.holders[segment];
    const value = byteAt(offset);
    let classes = 'b';
    if (holder < 0 && rangeHolding(gapRanges, offset)) classes += ' gap';
    else if (holder < 0 && unreadRanges.length && rangeHolding(unreadRanges, offset)) {
      classes += rangeHolding(unreadRanges, offset).walked ? ' walked' : ' unread';
    } else classes += (segment & 1) ? ' band-b' : ' band-a';
    if (inPlace(offset)) classes += ' place';
    if (findingRanges.length && rangeHolding(findingRanges, offset)) classes += ' warned';
    if (overlapRanges.length && rangeHolding(overlapRanges, offset)) classes += ' overlap';
    if (value < 0) classes += ' none';
    if (state.range && offset >= state.range.start && offset < state.range.end) {
      classes += ' selected';
    } else if (inRanges(parents, offset)) {
      classes += ' parent';
    }
    if (state.hover && offset >= state.hover.start && offset < state.hover.end) {
      classes += ' hover';
    }
    if (offset === state.cursor) classes += ' cursor';
    byteCell.className = classes;
    charCell.className = classes.replace(/^b/, 'c');
    byteCell.dataset.o = offset;
    charCell.dataset.o = offset;
    if (value >= 0) {
      byteCell.textContent = value.toString(16).toUpperCase().padStart(2, '0');
      charCell.textContent = value >= 0x20 && value < 0x7f ? String.fromCharCode(value) : '.';
      byteCell.removeAttribute('title');
    } else {
      byteCell.textContent = '··';
      charCell.textContent = ' ';
      byteCell.title = L.notEmbedded;
    }
  }
}

// The cell after the last byte, where the place of a failure needed more of the file.
function drawFileEnd(byteCell, charCell) {
  let classes = 'b end place';
  if (state.range && fileSize >= state.range.start && fileSize < state.range.end) {
    classes += ' selected';
  }
  if (state.cursor === fileSize) classes += ' cursor';
  byteCell.className = classes;
  charCell.className = classes.replace(/^b/, 'c');
  byteCell.textContent = 'EOF';
  charCell.textContent = '';
  byteCell.title = L.fileEnd;
  byteCell.dataset.o = fileSize;
  charCell.dataset.o = fileSize;
}

// The note on the bytes the page does not carry stands out while some of them are in sight.
const hexNote = $('hex-note');
function markHexNote(firstRow, endRow) {
  if (carried.all) return;
  const start = firstRow * 16, end = Math.min(endRow * 16, fileSize);
  const w = windowIndex(start);
  hexNote.classList.toggle('active', start < end && (w < 0 || windows[w].end < end));
}

const hexView = VirtualList(hexBox, makeHexRow, drawHexRow, markHexNote);

function byteFromEvent(event) {
  const cell = event.target.closest('[data-o]');
  return cell ? Number(cell.dataset.o) : -1;
}
hexBox.addEventListener('mousedown', (event) => {
  const offset = byteFromEvent(event);
  if (offset >= 0) {
    selectByte(offset, { scrollHex: false });
    event.preventDefault();
    hexBox.focus({ preventScroll: true });
  }
});
hexBox.addEventListener('mouseover', (event) => {
  const offset = byteFromEvent(event);
  if (offset < 0) return;
  const holder = offset < fileSize ? holderOf(offset) : -1;
  if (holder >= 0) setHover(holder);
  else {
    const gap = rangeHolding(gapRanges, offset) || (inPlace(offset) ? place : null) ||
      rangeHolding(unreadRanges, offset);
    setHover(-1, gap ? { start: gap.start, end: gap.end } : null);
  }
});
hexBox.addEventListener('mouseleave', () => setHover(-1));

function hexKey(event) {
  const page = Math.max(1, Math.floor(hexView.viewRows()) - 1) * 16;
  const steps = {
    ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16, PageUp: -page, PageDown: page,
  };
  if (event.key === 'Home' || event.key === 'End') {
    selectByte(event.key === 'Home' ? 0 : fileSize - 1);
    return true;
  }
  const step = steps[event.key];
  if (step === undefined || fileSize === 0) return false;
  selectByte(Math.max(0, Math.min(state.cursor + step, cellCount - 1)));
  return true;
}

// ---------------------------------------------------------------------------------------
// Hover, shared by both views.

let hoverFrame = 0;
function setHover(id, range) {
  const newRange = id >= 0 ? itemRange(items[id]) : (range || null);
  if (id === state.hoverItem && JSON.stringify(newRange) === JSON.stringify(state.hover)) return;
  state.hoverItem = id;
  state.hover = newRange;
  if (!hoverFrame) {
    hoverFrame = requestAnimationFrame(() => { hoverFrame = 0; treeView.draw(); hexView.draw(); });
  }
}
