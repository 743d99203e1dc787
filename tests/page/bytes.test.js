'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { carriedBytes, PIECES_KEPT } = require('../../host/page/bytes.js');

// The page's index and pieces for windows of a file: the windows' bytes one after another, cut
// into pieces of pieceSize bytes, each base64 text.
function page(file, windows, pieceSize) {
  const all = Buffer.concat(windows.map(([offset, size]) => file.subarray(offset, offset + size)));
  const pieces = [];
  for (let at = 0; at < all.length; at += pieceSize) {
    pieces.push(all.subarray(at, at + pieceSize).toString('base64'));
  }
  const asked = [];
  const bytes = carriedBytes({ windows, pieceSize }, (index) => {
    asked.push(index);
    return pieces[index];
  });
  return { bytes, asked, pieces };
}

const file = Buffer.from(Array.from({ length: 200 }, (_, at) => (at * 7 + 3) % 256));

test('every carried byte, across the ends of windows and pieces', () => {
  const { bytes } = page(file, [[0, 5], [100, 4], [196, 4]], 6);
  for (const offset of [0, 1, 4, 100, 101, 102, 103, 196, 199]) {
    assert.strictEqual(bytes.byteAt(offset), file[offset], `byte ${offset}`);
  }
});

test('bytes not carried are -1: between windows, past the last and before the file', () => {
  const { bytes } = page(file, [[0, 5], [100, 4]], 6);
  for (const offset of [5, 99, 104, 199, 200, 1e12, -1]) {
    assert.strictEqual(bytes.byteAt(offset), -1, `byte ${offset}`);
  }
  assert.strictEqual(bytes.windowIndex(4), 0);
  assert.strictEqual(bytes.windowIndex(5), -1);
  assert.strictEqual(bytes.windowIndex(103), 1);
});

test('an empty file carries nothing', () => {
  const { bytes, asked } = page(Buffer.alloc(0), [], 6);
  assert.strictEqual(bytes.byteAt(0), -1);
  assert.strictEqual(bytes.windowIndex(0), -1);
  assert.deepStrictEqual(asked, []);
});

test('a piece is decoded when first shown and only the last ones shown are kept', () => {
  const big = Buffer.from(Array.from({ length: 3 * (PIECES_KEPT + 4) }, (_, at) => at % 251));
  const { bytes, asked } = page(big, [[0, big.length]], 3);
  for (let piece = 0; piece < PIECES_KEPT + 4; piece++) {
    assert.strictEqual(bytes.byteAt(piece * 3 + 1), big[piece * 3 + 1]);
  }
  assert.strictEqual(bytes.decoded(), PIECES_KEPT);
  asked.length = 0;
  bytes.byteAt(big.length - 1);  // kept: not decoded again
  bytes.byteAt(0);               // dropped long ago: decoded again
  assert.deepStrictEqual(asked, [0]);
});
