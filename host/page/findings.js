// What the rules of zda-dump --check find, as its --json lists them (none when the analysis
// failed): each marks the cells of its bytes, or of its one byte when its size is 0, unless it
// names no place in the file.
'use strict';

const LEVEL_FIELD = 14;

function readFindings(model, fileSize) {
  return (model.warnings || []).map((found, index) => {
    const offset = typeof found.offset === 'number' ? found.offset : null;
    const size = found.size || 0;
    const placed = offset !== null && offset < fileSize;
    return {
      index, id: found.id, severity: found.severity, text: found.text, offset, size, placed,
      start: placed ? offset : -1,
      end: placed ? Math.min(offset + Math.max(size, 1), fileSize) : -1,
    };
  });
}

// Those with a place, in file order: what w and W step through.
const placedOf = (findings) => findings.filter((found) => found.placed)
  .sort((a, b) => a.start - b.start || a.index - b.index);

// The cells placed findings mark, as ranges that neither overlap nor touch, for a binary search.
function markedRanges(placed) {
  const ranges = [];
  for (const found of placed) {
    const last = ranges[ranges.length - 1];
    if (last && found.start <= last.end) last.end = Math.max(last.end, found.end);
    else ranges.push({ start: found.start, end: found.end });
  }
  return ranges;
}

// The fields each finding starts in, as the tree of zda-dump marks them: the items at level 14
// whose bytes (the one byte at their offset when their size is 0) hold the finding's offset.
// Gives the findings of each such item (a Map by item id) and the fields of each finding.
function fieldsOfFindings(findings, items) {
  const findingsOfItem = new Map();
  const fieldsOfFinding = findings.map(() => []);
  const located = findings.filter((found) => found.offset !== null)
    .sort((a, b) => a.offset - b.offset || a.index - b.index);
  if (located.length === 0) return { findingsOfItem, fieldsOfFinding };
  for (const item of items) {
    if (item.level !== LEVEL_FIELD || item.offset === undefined || item.size === undefined) {
      continue;
    }
    const end = item.offset + Math.max(item.size, 1);
    let low = 0, high = located.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (located[middle].offset < item.offset) low = middle + 1;
      else high = middle;
    }
    for (let at = low; at < located.length && located[at].offset < end; at++) {
      if (!findingsOfItem.has(item.id)) findingsOfItem.set(item.id, []);
      findingsOfItem.get(item.id).push(located[at].index);
      fieldsOfFinding[located[at].index].push(item.id);
    }
  }
  return { findingsOfItem, fieldsOfFinding };
}

const findingLine = (found) => found.severity + ': ' + found.id + ': ' + found.text;

if (typeof module !== 'undefined') {
  module.exports = { readFindings, placedOf, markedRanges, fieldsOfFindings, findingLine };
}
