// The items of the model in tree order (parents before children): item N of the hash is
// items[N]. Level marks are not items.
'use strict';

// An item keeps its place in the tree and reads the rest from its node of the model: a file
// can have hundreds of thousands of items, and small objects are quickly made.
const NONE = [];
class Item {
  constructor(id, node, parent, depth) {
    this.id = id;
    this.node = node;
    this.parent = parent;
    this.depth = depth;
    this.next = 0;  // the first item after its subtree
    this.offset = node.offset;
    this.ranged = node.offset !== undefined && node.size !== undefined && node.size > 0;
    this.end = this.ranged ? node.offset + node.size : node.offset;
  }
  get name() { return this.node.name; }
  get level() { return this.node.level; }
  get size() { return this.node.size; }
  get value() { return this.node.value; }
  get texts() { return this.node.texts || NONE; }
  get hasChildren() { return this.next > this.id + 1; }
}

// The items a page shows: a failure's are those read before it failed.
function flattenItems(model) {
  const items = [];
  const add = (node, parent, depth) => {
    if (node.levelMark !== undefined) return;
    const item = new Item(items.length, node, parent, depth);
    items.push(item);
    for (const child of node.children || NONE) add(child, item.id, depth + 1);
    item.next = items.length;
  };
  for (const top of model.partialItems || model.items || []) add(top, -1, 0);
  return items;
}

// The ancestors of an item, the nearest first.
function ancestorsOf(items, id) {
  const chain = [];
  for (let at = items[id].parent; at >= 0; at = items[at].parent) chain.push(at);
  return chain;
}

const isAncestor = (items, candidate, id) => candidate < id && items[candidate].next > id;

const itemRange = (item) => (item.ranged ? { start: item.offset, end: item.end } : null);

// A value's bytes are little-endian hexadecimal text.
function valueNumber(value) {
  let digits = '';
  for (let i = value.bytes.length - 2; i >= 0; i -= 2) digits += value.bytes.substr(i, 2);
  return BigInt('0x' + (digits || '0'));
}

// The value as one line: numbers in decimal and hexadecimal, texts quoted, other bytes in hex;
// a limit (0 for none) cuts long texts and bytes.
function valueText(value, limit) {
  if (!value) return '';
  if (value.number !== undefined) {
    const number = valueNumber(value);
    return number.toString() + ' (0x' + number.toString(16).toUpperCase() + ')';
  }
  if (value.text !== undefined) {
    const text = value.text.replace(/\0+$/, '');
    const shown = limit && text.length > limit ? text.slice(0, limit) + '…' : text;
    return '"' + shown.replace(/[\0-\x1f\x7f]/g, (c) => c === '\0' ? '\\0' : '\\x' +
      c.charCodeAt(0).toString(16).padStart(2, '0')) + '"';
  }
  const bytes = value.bytes.replace(/(..)(?!$)/g, '$1 ').toUpperCase();
  return limit && bytes.length > limit * 3 ? bytes.slice(0, limit * 3 - 1) + ' …' : bytes;
}

// What the filter looks through, in lower case: the name, the whole value as the info pane shows
// it, and the value's bytes in hexadecimal, run together and a byte apart.
function searchText(item) {
  let text = item.name;
  if (item.value) {
    const bytes = item.value.bytes || '';
    text += '\u0000' + valueText(item.value, 0) + '\u0000' + bytes + '\u0000' +
      bytes.replace(/(..)(?!$)/g, '$1 ');
  }
  return text.toLowerCase();
}

if (typeof module !== 'undefined') {
  module.exports = {
    Item, flattenItems, ancestorsOf, isAncestor, itemRange, valueNumber, valueText, searchText,
  };
}
