'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { flattenItems } = require('../../host/page/items.js');
const {
  buildSegments, segmentAt, rangeHolding, coverageRanges, failurePlace, bytesNotRead, walkedRange,
  stopsOf,
} = require('../../host/page/segments.js');

const node = (name, offset, size, children = []) => ({ name, offset, size, children });
const segmentsOf = (tops) => {
  const segments = buildSegments(flattenItems({ items: tops }));
  return [...segments.starts].map((start, i) => [start, segments.holders[i]]);
};
// The holder of every byte of a file of size bytes, as the page looks it up.
const holdersOf = (tops, size) => {
  const segments = buildSegments(flattenItems({ items: tops }));
  return Array.from({ length: size }, (_, at) => segments.holders[segmentAt(segments, at)]);
};

test('each byte is held by its innermost item', () => {
  // File 0 [0,10) > Header 1 [0,4) > Field 2 [1,3); Data 3 [4,8); 8 and 9 held by File alone.
  const tops = [node('File', 0, 10, [node('Header', 0, 4, [node('Field', 1, 2)]),
                                     node('Data', 4, 4)])];
  assert.deepStrictEqual(holdersOf(tops, 10), [1, 2, 2, 1, 3, 3, 3, 3, 0, 0]);
  assert.deepStrictEqual(segmentsOf(tops), [[0, 1], [1, 2], [3, 1], [4, 3], [8, 0], [10, -1]]);
});

test('overlapping items: of two as deep the later holds the bytes they share', () => {
  const tops = [node('A', 2, 6), node('B', 5, 5), node('C', 5, 5)];
  assert.deepStrictEqual(holdersOf(tops, 12), [-1, -1, 0, 0, 0, 2, 2, 2, 2, 2, -1, -1]);
  // A deeper item wins over a later shallower one.
  const nested = [node('P', 0, 4, [node('Q', 1, 2)]), node('R', 0, 4)];
  assert.deepStrictEqual(holdersOf(nested, 4), [2, 1, 1, 2]);
});

test('no items, items without bytes and items past the end of the file', () => {
  assert.deepStrictEqual(segmentsOf([]), [[0, -1]]);
  assert.deepStrictEqual(segmentsOf([node('a', 3, 0), node('b', undefined, undefined)]),
                         [[0, -1]]);
  const segments = buildSegments(flattenItems({ items: [node('tail', 8, 6)] }));
  assert.deepStrictEqual([8, 9, 13, 14, 1e9].map((at) => segments.holders[segmentAt(segments, at)]),
                         [0, 0, 0, -1, -1]);
  assert.strictEqual(segments.holders[segmentAt(segments, 0)], -1);
});

test('offsets past 4 GiB keep their order', () => {
  const big = 2 ** 32;
  assert.deepStrictEqual(segmentsOf([node('far', big + 2, 4), node('near', 1, big)]),
                         [[0, -1], [1, 1], [big + 1, -1], [big + 2, 0], [big + 6, -1]]);
});

test('the range holding an offset, its end excluded', () => {
  const list = [{ start: 2, end: 4 }, { start: 4, end: 5 }, { start: 9, end: 12 }];
  const found = [0, 2, 3, 4, 5, 8, 11, 12].map((at) => {
    const range = rangeHolding(list, at);
    return range && range.start;
  });
  assert.deepStrictEqual(found, [null, 2, 2, 4, null, null, 9, null]);
  assert.strictEqual(rangeHolding([], 0), null);
});

test('the coverage as ranges; a model without one has none', () => {
  const ranges = coverageRanges({ coverage: {
    uncovered: [{ offset: 4, size: 2 }], overlapping: [{ offset: 1, size: 1, items: [] }],
    beyondEnd: [{ offset: 10, size: 5 }],
  } });
  assert.deepStrictEqual(ranges.gaps.map(({ start, end }) => [start, end]), [[4, 6]]);
  assert.deepStrictEqual(ranges.overlaps[0].range.items, []);
  assert.deepStrictEqual(ranges.beyond.map(({ start, end }) => [start, end]), [[10, 15]]);
  assert.deepStrictEqual(coverageRanges({ coverage: null }),
                         { gaps: [], overlaps: [], beyond: [] });
});

test('where a failed analysis stopped, as cells of the hex view', () => {
  const cells = (diagnosis, size) => {
    const place = failurePlace(diagnosis, size);
    return place && [place.start, place.end, place.pastEnd];
  };
  assert.strictEqual(cells(null, 10), null);
  assert.strictEqual(cells({ offset: null, size: null }, 10), null);
  assert.deepStrictEqual(cells({ offset: 2, size: 3 }, 10), [2, 5, false]);
  assert.deepStrictEqual(cells({ offset: 4, size: 0 }, 10), [4, 5, false]);
  assert.deepStrictEqual(cells({ offset: 8, size: 2 }, 10), [8, 10, false]);
  // Past the end: the cell after the last byte stands for the end of the file.
  assert.deepStrictEqual(cells({ offset: 18, size: 13 }, 30), [18, 31, true]);
  assert.deepStrictEqual(cells({ offset: 10, size: 0 }, 10), [10, 11, true]);
  assert.deepStrictEqual(cells({ offset: 40, size: 4 }, 10), [10, 11, true]);
  assert.deepStrictEqual(cells({ offset: 0, size: 18 }, 0), [0, 1, true]);
});

test('bytes not read before a failure, on both sides of the place', () => {
  const segments = buildSegments(flattenItems({ items: [node('Header', 0, 4), node('Footer', 20, 6)] }));
  const place = failurePlace({ offset: 8, size: 2 }, 30);
  const unread = (where) => bytesNotRead(segments, 30, where).map(({ start, end }) => [start, end]);
  assert.deepStrictEqual(unread(place), [[4, 8], [10, 20], [26, 30]]);
  assert.deepStrictEqual(unread(null), [[4, 20], [26, 30]]);
  // A place past the end takes nothing from the file's bytes.
  assert.deepStrictEqual(unread(failurePlace({ offset: 30, size: 4 }, 30)), [[4, 20], [26, 30]]);
  assert.deepStrictEqual(bytesNotRead(buildSegments([]), 0, null), []);
});

// A run-length image data walked up to the packet that failed (8) from its start (4): those bytes
// are walked, no item, apart from the bytes never read after the place and between the footer's
// areas; an item read inside the walked bytes keeps its own.
test('bytes walked without an item apart from bytes never read', () => {
  const segments = buildSegments(flattenItems({ items: [node('Header', 0, 4), node('Footer', 20, 6)] }));
  const diagnosis = { offset: 8, size: 2, walked: { offset: 4, size: 4 } };
  const place = failurePlace(diagnosis, 30);
  const marked = (walked) => bytesNotRead(segments, 30, place, walked)
    .map(({ start, end, walked: isWalked }) => [start, end, !!isWalked]);
  assert.deepStrictEqual(walkedRange(diagnosis), { start: 4, end: 8 });
  assert.deepStrictEqual(marked(walkedRange(diagnosis)),
                         [[4, 8, true], [10, 20, false], [26, 30, false]]);
  assert.deepStrictEqual(marked({ start: 2, end: 24 }),
                         [[4, 8, true], [10, 20, true], [26, 30, false]]);
  assert.deepStrictEqual(marked({ start: 12, end: 15 }),
                         [[4, 8, false], [10, 12, false], [12, 15, true], [15, 20, false],
                          [26, 30, false]]);
  assert.strictEqual(walkedRange({ offset: 8, size: 2 }), null);
  assert.strictEqual(walkedRange(null), null);
});

test('n and N: gaps and overlaps in file order; on a failure the place and the bytes not read', () => {
  const ranges = { gaps: [{ start: 9, end: 10 }, { start: 1, end: 2 }], overlaps: [{ start: 5, end: 6 }] };
  assert.deepStrictEqual(stopsOf(false, ranges, [], null).map((s) => s.start), [1, 5, 9]);
  const place = { start: 4, end: 6 };
  const stops = stopsOf(true, ranges, [{ start: 7, end: 8 }, { start: 0, end: 2 }], place);
  assert.deepStrictEqual(stops.map((s) => [s.start, !!s.place]), [[0, false], [4, true], [7, false]]);
});
