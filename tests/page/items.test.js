'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  flattenItems, ancestorsOf, isAncestor, itemRange, valueNumber, valueText, searchText,
} = require('../../host/page/items.js');

const node = (name, offset, size, children = [], extra = {}) =>
  ({ name, offset, size, level: 14, children, ...extra });

test('items in tree order, with parents, depths and the end of each subtree', () => {
  const model = {
    items: [
      node('File', 0, 30, [
        node('Header', 0, 18, [node('ID Length', 0, 1), { levelMark: 3 }, node('Width', 12, 2)]),
        node('Image Data', 18, 12),
      ]),
      node('Footer', undefined, undefined),
    ],
  };
  const items = flattenItems(model);
  assert.deepStrictEqual(items.map((i) => [i.name, i.parent, i.depth, i.next]), [
    ['File', -1, 0, 5], ['Header', 0, 1, 4], ['ID Length', 1, 2, 3], ['Width', 1, 2, 4],
    ['Image Data', 0, 1, 5], ['Footer', -1, 0, 6],
  ]);
  assert.deepStrictEqual(items.map((i) => i.hasChildren), [true, true, false, false, false, false]);
  assert.deepStrictEqual(ancestorsOf(items, 3), [1, 0]);
  assert.deepStrictEqual(ancestorsOf(items, 5), []);
  assert.ok(isAncestor(items, 0, 4) && isAncestor(items, 1, 3));
  assert.ok(!isAncestor(items, 1, 4) && !isAncestor(items, 3, 3) && !isAncestor(items, 4, 1));
});

test('a failure shows the items read before it; a model without items has none', () => {
  assert.deepStrictEqual(
    flattenItems({ items: [], partialItems: [node('Header', 0, 18)] }).map((i) => i.name),
    ['Header']);
  assert.deepStrictEqual(flattenItems({}), []);
  assert.deepStrictEqual(flattenItems({ items: [{ levelMark: 1 }] }), []);
});

test('only items with bytes have a range', () => {
  const [sized, empty, placeless, atEnd] = flattenItems({
    items: [node('a', 4, 2), node('b', 4, 0), node('c', undefined, undefined), node('d', 30, 1)],
  });
  assert.deepStrictEqual(itemRange(sized), { start: 4, end: 6 });
  assert.strictEqual(itemRange(empty), null);
  assert.strictEqual(itemRange(placeless), null);
  assert.deepStrictEqual(itemRange(atEnd), { start: 30, end: 31 });
});

test('values as one line', () => {
  const cases = [
    [{ number: 300, bytes: '2c01' }, 0, '300 (0x12C)'],
    [{ number: 0, bytes: '' }, 0, '0 (0x0)'],
    [{ number: -1, bytes: 'ffffffffffffffff' }, 0, '18446744073709551615 (0xFFFFFFFFFFFFFFFF)'],
    [{ text: 'quokka\0\0', bytes: '' }, 0, '"quokka"'],
    [{ text: 'a\0b\tc\x7f', bytes: '' }, 0, '"a\\0b\\x09c\\x7f"'],
    [{ text: 'abcdefgh', bytes: '' }, 4, '"abcd…"'],
    [{ text: 'abcd', bytes: '' }, 4, '"abcd"'],
    [{ bytes: '00ab10' }, 0, '00 AB 10'],
    [{ bytes: '0102030405' }, 2, '01 02 …'],
    [undefined, 0, ''],
  ];
  for (const [value, limit, want] of cases) {
    assert.strictEqual(valueText(value, limit), want, JSON.stringify(value));
  }
  assert.strictEqual(valueNumber({ bytes: '0001' }), 256n);
});

test('what the filter looks through: the name, the value and its bytes a byte apart', () => {
  const [item] = flattenItems({ items: [node('Tag', 0, 2, [], { value: { number: 0xbe03, bytes: '03be' } })] });
  const text = searchText(item);
  for (const word of ['tag', '48643', '0xbe03', '03be', '03 be']) assert.ok(text.includes(word), word);
  const [bare] = flattenItems({ items: [node('NAME', 0, 1)] });
  assert.strictEqual(searchText(bare), 'name');
});
