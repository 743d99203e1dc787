// The side pane: the selection, the gaps and overlaps, the report.

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

function drawInfo() {
  const info = $('info');
  info.replaceChildren();
  const range = state.range;
  if (state.pixel) {
    drawPixelInfo(info);
    return;
  }
  if (state.finding >= 0) {
    drawFindingInfo(info);
    return;
  }
  if (state.item < 0) {
    if (!range) return;
    if (state.place) {
      drawPlaceInfo(info);
      return;
    }
    const unread = rangeHolding(unreadRanges, range.start);
    info.append(element('h2', unread ? (unread.walked ? L.walked : L.unread) : L.gap));
    info.append(rangeTable(range.start, range.end - range.start));
    return;
  }
  const item = items[state.item];
  const path = element('div', undefined, 'path');
  for (const id of ancestorsOf(items, item.id).reverse()) {
    const link = element('a', items[id].name);
    link.addEventListener('click', () => selectItem(id));
    path.append(link, ' › ');
  }
  info.append(path, element('h2', item.name));
  const table = item.offset !== undefined
    ? rangeTable(item.offset, item.size) : element('table');
  const addRow = (label, text) => {
    const row = table.insertRow();
    row.append(element('th', label), element('td', text));
  };
  addRow(L.level, String(item.level));
  if (item.value) addRow(L.value, valueText(item.value, 0));
  info.append(table);
  for (const text of item.texts) {
    const box = element('div', undefined, 'text');
    box.append(element('span', text.kind === 'description' ? L.description : L.detail, 'kind'),
               text.text);
    info.append(box);
  }
  for (const at of findingsOfItem.get(item.id) || NONE) {
    const found = findings[at];
    const box = element('div', undefined, 'text finding ' + found.severity);
    const link = element('a', found.severity + ': ' + found.id);
    link.addEventListener('click', () => selectFinding(at));
    const kind = element('span', undefined, 'kind');
    kind.append(link);
    box.append(kind, found.text);
    info.append(box);
  }
}

// A finding of the checks: its id and severity, its bytes, the fields it starts in (those the
// tree marks), and its words.
function drawFindingInfo(info) {
  const found = findings[state.finding];
  const fields = fieldsOfFinding[found.index];
  if (fields.length) {
    const path = element('div', L.fields + ': ', 'path');
    fields.forEach((id, at) => {
      const link = element('a', items[id].name);
      link.addEventListener('click', () => selectItem(id));
      path.append(...(at ? [', ', link] : [link]));
    });
    info.append(path);
  }
  info.append(element('h2', found.id));
  const table = found.offset !== null ? rangeTable(found.offset, found.size) : element('table');
  const addRow = (label, text) => {
    const row = table.insertRow();
    row.append(element('th', label), element('td', text));
  };
  if (found.offset === null) addRow(L.offset, L.noPlace);
  addRow(L.severity, found.severity);
  info.append(table);
  const box = element('div', undefined, 'text finding ' + found.severity);
  box.append(element('span', L.finding, 'kind'), found.text);
  info.append(box);
}

// Where a failed analysis stopped: the place as the reason names it (its end may lie past the
// end of the file), the structure and field, and the reason in words.
function drawPlaceInfo(info) {
  info.append(element('h2', L.place));
  const table = rangeTable(place.offset, place.size);
  const addRow = (label, text) => {
    const row = table.insertRow();
    row.append(element('th', label), element('td', text));
  };
  if (diagnosis.structure) addRow(L.structure, diagnosis.structure);
  if (diagnosis.field) addRow(L.field, diagnosis.field);
  info.append(table);
  const box = element('div', undefined, 'text');
  box.append(element('span', L.reason, 'kind'), diagnosis.text);
  info.append(box);
}

function rangeTable(offset, size) {
  const table = element('table');
  const addRow = (label, text) => {
    const row = table.insertRow();
    row.append(element('th', label), element('td', text));
  };
  addRow(L.offset, both(offset));
  if (size !== undefined) {
    addRow(L.size, both(size) + ' ' + L.bytes);
    addRow(L.end, both(offset + size));
  }
  if (windowIndex(offset) < 0 && offset < fileSize) addRow('', L.notEmbedded);
  return table;
}

// The gaps, overlaps and claims past the end: one list with a heading per kind, drawn like the
// views (a file can have thousands of gaps).
const gapEntries = [];
const gapEntryOf = new Map();
(function collectGapEntries() {
  const section = (title, ranges, describe) => {
    gapEntries.push({ kind: 'head', text: title });
    if (ranges.length === 0) gapEntries.push({ kind: 'empty', text: L.none });
    for (const range of ranges) {
      if (!gapEntryOf.has(range.start)) gapEntryOf.set(range.start, gapEntries.length);
      gapEntries.push({
        kind: 'entry', start: range.start,
        text: hex(range.start) + '–' + hex(range.end) + ' (' + (range.end - range.start) +
              ' ' + L.bytes + ')',
        who: describe ? describe(range) : '',
      });
    }
  };
  if (failed) {
    gapEntries.push({ kind: 'head', text: L.place });
    if (place) {
      gapEntryOf.set(place.start, gapEntries.length);
      gapEntries.push({
        kind: 'entry', start: place.start, place: true,
        text: place.size ? hex(place.offset) + '–' + hex(place.offset + place.size) + ' (' +
              place.size + ' ' + L.bytes + ')' : hex(place.offset),
        who: [diagnosis.structure, diagnosis.field].filter(Boolean).join(' › '),
      });
    } else {
      gapEntries.push({ kind: 'empty', text: L.noPlace });
    }
    // The bytes the analysis walked without an item say so beside their range.
    const walked = Object.fromEntries(L.failureLegend).walked;
    section(L.unreadBytes, unreadRanges, (range) => (range.walked ? walked : ''));
    return;
  }
  section(L.uncovered, gapRanges);
  section(L.overlapping, overlapRanges,
          (range) => L.overlap + ' ' + claimants(range.range.items || []));
  section(L.beyondEnd, beyondRanges);
})();

// The first few of the items that claim an overlap: tens of thousands can claim one.
function claimants(list) {
  const SHOWN = 8;
  const names = list.slice(0, SHOWN).map((item) => item.name).join(', ');
  return list.length > SHOWN ? names + ', … ' + L.andMore(list.length - SHOWN) : names;
}

function makeGapRow() {
  const row = document.createElement('div');
  row.append(element('span'), element('span', undefined, 'who'));
  return row;
}

function drawGapRow(row, index) {
  const entry = gapEntries[index];
  row.className = 'row ' + entry.kind;
  row.children[0].textContent = entry.text;
  row.children[1].textContent = entry.who ? ' ' + entry.who : '';
  if (entry.kind === 'entry') row.dataset.start = entry.start;
  else row.removeAttribute('data-start');
  if (entry.place) row.dataset.place = 'true';
  else row.removeAttribute('data-place');
  row.classList.toggle('current', entry.kind === 'entry' && state.item < 0 && !!state.range &&
                       state.range.start === entry.start);
}

const gapBox = $('gaps');
gapBox.style.height = Math.min(gapEntries.length, 16) * ROW + 'px';
const gapList = VirtualList(gapBox, makeGapRow, drawGapRow);
gapBox.addEventListener('click', (event) => {
  const row = event.target.closest('.row');
  if (row && row.dataset.place) {
    selectPlace();
  } else if (row && row.dataset.start !== undefined && Number(row.dataset.start) < fileSize) {
    selectByte(Number(row.dataset.start), { whole: true });
  }
});

// The entry of the selected gap in sight, in its list and in the side pane around the list.
function markCurrentGap() {
  const current = state.item < 0 && state.range && gapEntryOf.has(state.range.start);
  if (current) gapList.show(gapEntryOf.get(state.range.start));
  gapList.draw();
  keepInSide(current && gapBox.querySelector('.row.current'));
}

// Scrolls the side pane just enough to show a row of one of its lists.
function keepInSide(row) {
  if (!row) return;
  const side = $('side');
  const box = side.getBoundingClientRect(), at = row.getBoundingClientRect();
  if (at.bottom > box.bottom) side.scrollTop += at.bottom - box.bottom;
  else if (at.top < box.top) side.scrollTop -= box.top - at.top;
}

function stepGap(forward) {
  if (stops.length === 0) return;
  const from = state.cursor;
  let target = forward ? stops.find((stop) => stop.start > from)
    : [...stops].reverse().find((stop) => stop.start < from);
  if (!target) target = forward ? stops[0] : stops[stops.length - 1];
  if (target.place) selectPlace();
  else if (target.start < fileSize) selectByte(target.start, { whole: true });
}

// The findings of the checks, one row each in the order of --json (by offset, those without
// one first): severity, offset, id and words, drawn like the views (a file can have thousands of
// gaps, each a finding).
function makeCheckRow() {
  const row = document.createElement('div');
  row.append(element('span', undefined, 'severity'), element('span', undefined, 'at'),
             element('span', undefined, 'id'), element('span', undefined, 'who'));
  return row;
}

function drawCheckRow(row, index) {
  const found = findings[index];
  const [severity, at, id, text] = row.children;
  row.className = 'row entry ' + found.severity;
  row.dataset.finding = index;
  severity.textContent = found.severity;
  at.textContent = found.offset !== null ? hex(found.offset) : '—';
  id.textContent = found.id;
  text.textContent = found.text;
  row.title = findingLine(found);
  row.classList.toggle('current', state.finding === index);
}

const checkBox = $('checks');
checkBox.style.height = Math.min(findings.length, 10) * ROW + 'px';
const checkList = VirtualList(checkBox, makeCheckRow, drawCheckRow);
checkBox.addEventListener('click', (event) => {
  const row = event.target.closest('.row');
  if (row && row.dataset.finding !== undefined) selectFinding(Number(row.dataset.finding));
});

function markCurrentFinding() {
  if (state.finding >= 0) checkList.show(state.finding);
  checkList.draw();
  if (state.finding >= 0) keepInSide(checkBox.querySelector('.row.current'));
}

// w and W: the next or previous finding with a place; from a finding, the next in the panel's
// order, else the first at or after the cursor (the last before it).
function stepFinding(forward) {
  const list = placedFindings;
  if (list.length === 0) return;
  const current = state.finding >= 0 ? list.indexOf(findings[state.finding]) : -1;
  let at;
  if (state.finding >= 0 && current < 0) {
    at = forward ? 0 : list.length - 1;  // those without a place come first in the panel
  } else if (current >= 0) {
    at = (current + (forward ? 1 : list.length - 1)) % list.length;
  } else if (forward) {
    at = list.findIndex((found) => found.start >= state.cursor);
    if (at < 0) at = 0;
  } else {
    at = list.length - 1;
    while (at >= 0 && list[at].start >= state.cursor) at--;
    if (at < 0) at = list.length - 1;
  }
  selectFinding(list[at].index);
}
