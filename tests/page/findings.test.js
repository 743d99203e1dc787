'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { flattenItems } = require('../../host/page/items.js');
const {
  readFindings, placedOf, markedRanges, fieldsOfFindings, findingLine,
} = require('../../host/page/findings.js');

const warning = (id, offset, size) => ({ id, severity: 'warn', text: id + ' text', offset, size });

test('the cells a finding marks: its bytes, one byte when empty, none without a place', () => {
  const found = readFindings({ warnings: [
    warning('none', null, null), warning('one', 3, 1), warning('empty', 5, 0),
    warning('past', 8, 10), warning('at-end', 10, 0), warning('beyond', 12, 1),
  ] }, 10);
  assert.deepStrictEqual(found.map((f) => [f.id, f.placed, f.start, f.end]), [
    ['none', false, -1, -1], ['one', true, 3, 4], ['empty', true, 5, 6], ['past', true, 8, 10],
    ['at-end', false, -1, -1], ['beyond', false, -1, -1],
  ]);
  assert.deepStrictEqual(readFindings({}, 10), []);
  assert.deepStrictEqual(readFindings({ warnings: [warning('x', 0, 1)] }, 0)[0].placed, false);
  assert.strictEqual(findingLine(found[1]), 'warn: one: one text');
});

test('w and W: placed findings in file order, the earlier listed first of one offset', () => {
  const found = readFindings({ warnings: [
    warning('c', 7, 1), warning('none', null, null), warning('a', 2, 4), warning('b', 2, 1),
  ] }, 10);
  assert.deepStrictEqual(placedOf(found).map((f) => f.id), ['a', 'b', 'c']);
});

test('marked cells as ranges that neither overlap nor touch', () => {
  const found = readFindings({ warnings: [
    warning('a', 2, 4), warning('b', 3, 1), warning('c', 6, 2), warning('d', 9, 1),
  ] }, 20);
  assert.deepStrictEqual(markedRanges(placedOf(found)), [{ start: 2, end: 8 }, { start: 9, end: 10 }]);
  assert.deepStrictEqual(markedRanges([]), []);
});

test('the fields a finding starts in: level 14 items whose bytes hold its offset', () => {
  const field = (name, offset, size, level = 14, children = []) =>
    ({ name, offset, size, level, children });
  const items = flattenItems({ items: [
    field('Header', 0, 18, 13, [field('Descriptor', 17, 1), field('Empty', 4, 0), field('Width', 12, 2)]),
    field('Data', 18, 10, 14),
  ] });
  const found = readFindings({ warnings: [
    warning('descriptor', 17, 1), warning('empty', 4, 3), warning('two', 18, 2),
    warning('also', 18, 0), warning('none', null, null), warning('header', 1, 1),
  ] }, 28);
  const { findingsOfItem, fieldsOfFinding } = fieldsOfFindings(found, items);
  const name = (id) => items[id].name;
  assert.deepStrictEqual(fieldsOfFinding.map((ids) => ids.map(name)),
                         [['Descriptor'], ['Empty'], ['Data'], ['Data'], [], []]);
  assert.deepStrictEqual(Object.fromEntries([...findingsOfItem].map(([id, at]) => [name(id), at])),
                         { Descriptor: [0], Empty: [1], Data: [2, 3] });
  assert.strictEqual(fieldsOfFindings([], items).findingsOfItem.size, 0);
});
