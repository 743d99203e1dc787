// Which item holds each byte, and the ranges the page marks: the file cut into segments, each held
// by its innermost item (the deepest one; of two as deep, the later), -1 where none is; the gaps,
// overlaps and claims past the end; where a failed analysis stopped and the bytes it never read.
// Ranges are {start, end}, end excluded.
'use strict';

// count numbers, sorted. Below 4 GiB, as the offsets of any file the plug-in reads are, sorted as
// 32-bit numbers: a sort of doubles takes nearly twice as long.
function sortedNumbers(count, numberAt) {
  const doubles = new Float64Array(count);
  let small = true;
  for (let i = 0; i < count; i++) {
    doubles[i] = numberAt(i);
    if (doubles[i] >= 4294967296) small = false;
  }
  return small ? Float64Array.from(Uint32Array.from(doubles).sort()) : doubles.sort();
}

// The ends of the items cut the file into spans; the items, innermost first, each take the
// spans of their range that no item took before them, the next free span found through a
// union-find of the spans taken. That is a sort of the ends and little more, however the items
// nest or overlap. The first segment starts at 0.
function buildSegments(items) {
  const ranged = [];
  let deepest = 0;
  for (const item of items) {
    if (!item.ranged) continue;
    ranged.push(item);
    deepest = Math.max(deepest, item.depth);
  }
  const bounds = sortedNumbers(ranged.length * 2, (i) => {
    const item = ranged[i >> 1];
    return i & 1 ? item.end : item.offset;
  });
  let count = 0;
  for (let i = 0; i < bounds.length; i++) {
    if (i === 0 || bounds[i] !== bounds[i - 1]) bounds[count++] = bounds[i];
  }
  const cuts = bounds.subarray(0, count);
  const find = (value) => {
    let low = 0, high = count - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (cuts[middle] < value) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  // The innermost first: deepest first, and of one depth the later first.
  const perDepth = new Int32Array(deepest + 2);
  for (const item of ranged) perDepth[deepest - item.depth + 1]++;
  for (let d = 1; d < perDepth.length; d++) perDepth[d] += perDepth[d - 1];
  const byRank = new Array(ranged.length);
  for (let i = ranged.length - 1; i >= 0; i--) {
    byRank[perDepth[deepest - ranged[i].depth]++] = ranged[i];
  }
  const holder = new Int32Array(count).fill(-1);
  const nextFree = new Int32Array(count + 1);
  for (let i = 0; i <= count; i++) nextFree[i] = i;
  const free = (at) => {
    let root = at;
    while (nextFree[root] !== root) root = nextFree[root];
    while (nextFree[at] !== root) { const up = nextFree[at]; nextFree[at] = root; at = up; }
    return root;
  };
  for (const item of byRank) {
    const last = find(item.end);
    for (let at = free(find(item.offset)); at < last; at = free(at + 1)) {
      holder[at] = item.id;
      nextFree[at] = at + 1;
    }
  }
  const segmentStarts = [], holders = [];
  if (count === 0 || cuts[0] > 0) { segmentStarts.push(0); holders.push(-1); }
  for (let at = 0; at < count; at++) {
    if (holders.length && holders[holders.length - 1] === holder[at]) continue;
    segmentStarts.push(cuts[at]);
    holders.push(holder[at]);
  }
  return { starts: Float64Array.from(segmentStarts), holders: Int32Array.from(holders) };
}

// The segment an offset lies in.
function segmentAt(segments, offset) {
  let low = 0, high = segments.starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (segments.starts[middle] <= offset) low = middle;
    else high = middle - 1;
  }
  return low;
}

// The range of a sorted list of ranges that neither overlap nor touch that holds an offset, or
// null.
function rangeHolding(list, offset) {
  let low = 0, high = list.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (list[middle].end <= offset) low = middle + 1;
    else if (list[middle].start > offset) high = middle - 1;
    else return list[middle];
  }
  return null;
}

// The coverage of the model as lists of ranges, each keeping its entry of the model as range.
function coverageRanges(model) {
  const coverage = model.coverage || { uncovered: [], overlapping: [], beyondEnd: [] };
  const toRange = (range) => ({ start: range.offset, end: range.offset + range.size, range });
  return {
    gaps: coverage.uncovered.map(toRange),
    overlaps: coverage.overlapping.map(toRange),
    beyond: coverage.beyondEnd.map(toRange),
  };
}

// Where the analysis stopped, as the cells of the hex view that mark it: its bytes in the file,
// the one byte at its offset when its size is 0, and a cell after the last byte for the end of
// the file when it needed bytes past it. Null when the reason names no place.
function failurePlace(diagnosis, fileSize) {
  if (!diagnosis || typeof diagnosis.offset !== 'number') return null;
  const offset = diagnosis.offset, size = diagnosis.size || 0;
  const reach = offset + Math.max(size, 1);
  const pastEnd = reach > fileSize;
  return { offset, size, start: Math.min(offset, fileSize), end: pastEnd ? fileSize + 1 : reach,
           pastEnd };
}

// On a failure, the bytes that no item read before it holds, the place aside: the analysis never
// reached them. It reads a file out of order (a TGA file's footer before its developer area), so
// they can lie before the place as well as after it. The bytes it walked without making an item
// (the run-length packets before the one that failed: walked, {start, end}, or null) are ranges of
// their own, marked walked.
function bytesNotRead(segments, fileSize, place, walked) {
  const unread = [];
  const add = (from, to, isWalked) => {
    if (from < to) unread.push(isWalked ? { start: from, end: to, walked: true }
      : { start: from, end: to });
  };
  const split = (from, to) => {
    if (!walked || to <= walked.start || from >= walked.end) { add(from, to, false); return; }
    add(from, walked.start, false);
    add(Math.max(from, walked.start), Math.min(to, walked.end), true);
    add(walked.end, to, false);
  };
  for (let i = 0; i < segments.starts.length; i++) {
    if (segments.holders[i] >= 0) continue;
    const start = segments.starts[i];
    const end = Math.min(i + 1 < segments.starts.length ? segments.starts[i + 1] : fileSize,
                         fileSize);
    const parts = place ? [[start, Math.min(end, place.start)], [Math.max(start, place.end), end]]
      : [[start, end]];
    for (const [from, to] of parts) split(from, to);
  }
  return unread;
}

// The bytes a failed analysis walked without making an item, from the model's diagnosis, as
// {start, end}; null when it names none.
function walkedRange(diagnosis) {
  if (!diagnosis || !diagnosis.walked) return null;
  return { start: diagnosis.walked.offset, end: diagnosis.walked.offset + diagnosis.walked.size };
}

// What n and N step through in file order: the gaps and overlaps; on a failure, the place and the
// bytes not read.
function stopsOf(failed, ranges, unread, place) {
  return (failed
    ? unread.concat(place ? [{ start: place.start, end: place.end, place: true }] : [])
    : ranges.gaps.concat(ranges.overlaps)).sort((a, b) => a.start - b.start);
}

if (typeof module !== 'undefined') {
  module.exports = {
    buildSegments, segmentAt, rangeHolding, coverageRanges, failurePlace, bytesNotRead,
    walkedRange, stopsOf,
  };
}
