'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  storedRowOf, displayRowOf, storedColumnOf, isDecoded, breakPixel, locatePixel, pixelsOfByte,
  mapEntry, previewRgba, fitView, zoomView, pixelAtPoint, showsGrid,
} = require('../../host/page/pixels.js');

// The bytes of a file as the page reads them: -1 where it carries none.
const reader = (bytes, carriedFrom = 0) => (offset) =>
  offset >= carriedFrom && offset < bytes.length ? bytes[offset] : -1;

// A 3 x 2 run-length TGA picture of 8-bit pixels stored bottom row first. Stored row 0: a raw
// packet of two pixels, then a run of four that ends in stored row 1.
function tgaRle() {
  const bytes = new Array(18).fill(0).concat([
    0x01, 1, 2,  // 18: raw packet, two pixels
    0x83, 9,     // 21: run packet, four pixels of 9
  ]);
  const pic = {
    format: 'tga', width: 3, height: 2, needed: 6, decoded: 6, stop: { reason: 'complete' },
    dataOffset: 18, rowBytes: 3, bytesPerPixel: 1, runLength: true, topOrigin: false,
    rightToLeft: false, interleave: 1, map: null, stride: 1,
    rows: [18, 0, 0, 0, 0, /* stored row 1 inside the run */ 23, 3, 1, 21, 2],
    preview: { width: 3, height: 2, step: 1, channels: 3 },
  };
  return { pic, byteAt: reader(bytes) };
}

// A 3 x 2 run-length Sun raster picture of 8-bit pixels, rows padded to 4 bytes.
function sunRle() {
  const bytes = new Array(32).fill(0).concat([
    0x80, 0x02, 7,  // 32: run of three 7s
    0x05,           // 35: a literal byte (the row's padding)
    0x80, 0x00,     // 36: an escaped 0x80
    0x80, 0x02, 1,  // 38: run of three 1s
  ]);
  const pic = {
    format: 'sun-raster', width: 3, height: 2, needed: 6, decoded: 6,
    stop: { reason: 'complete' }, dataOffset: 32, rowBytes: 4, bytesPerPixel: 1,
    runLength: true, topOrigin: true, rightToLeft: false, interleave: 1, map: null, stride: 1,
    rows: [32, 0, 0, 0, 0, 36, 0, 1, 32, 2], preview: { width: 3, height: 2, step: 1, channels: 3 },
  };
  return { pic, byteAt: reader(bytes) };
}

test('screen rows and stored rows, every origin and interleaving', () => {
  for (const interleave of [1, 2, 4]) {
    for (const topOrigin of [true, false]) {
      for (const height of [1, 4, 5, 7]) {
        const pic = { height, interleave, topOrigin };
        const seen = new Set();
        for (let y = 0; y < height; y++) {
          const stored = storedRowOf(pic, y);
          assert.strictEqual(displayRowOf(pic, stored), y, JSON.stringify({ ...pic, y }));
          seen.add(stored);
        }
        assert.strictEqual(seen.size, height);
      }
    }
  }
  // Two-way interleaving from the top: lines 0, 2, 4 first, then 1, 3.
  const pic = { height: 5, interleave: 2, topOrigin: true };
  assert.deepStrictEqual([0, 1, 2, 3, 4].map((y) => storedRowOf(pic, y)), [0, 3, 1, 4, 2]);
  assert.strictEqual(storedColumnOf({ width: 5, rightToLeft: true }, 0), 4);
});

test('a pixel of run-length data: its bytes and its packet', () => {
  const { pic, byteAt } = tgaRle();
  const cases = [
    // x, y (stored row 0 is the bottom), offset, packet [offset, size, number, run]
    [0, 1, 19, [18, 3, 0, false]],
    [1, 1, 20, [18, 3, 0, false]],
    [2, 1, 22, [21, 2, 1, true]],
    [0, 0, 22, [21, 2, 1, true]],  // the run goes on in the next stored row
    [2, 0, 22, [21, 2, 1, true]],
  ];
  for (const [x, y, offset, [start, size, number, run]] of cases) {
    const where = locatePixel(pic, byteAt, x, y);
    assert.deepStrictEqual([where.offset, where.size, where.packet],
                           [offset, 1, { offset: start, size, number, run }], `${x},${y}`);
  }
  assert.strictEqual(locatePixel(pic, byteAt, 3, 0), null);
});

test('a byte of run-length data: the pixels it makes', () => {
  const { pic, byteAt } = tgaRle();
  const cases = [
    [18, [{ y: 1, x0: 0, x1: 2 }]],                          // a raw packet's header: its pixels
    [20, [{ y: 1, x0: 1, x1: 2 }]],                          // one raw pixel
    [21, [{ y: 1, x0: 2, x1: 3 }, { y: 0, x0: 0, x1: 3 }]],  // a run across two rows
    [22, [{ y: 1, x0: 2, x1: 3 }, { y: 0, x0: 0, x1: 3 }]],
  ];
  for (const [offset, spans] of cases) {
    assert.deepStrictEqual(pixelsOfByte(pic, byteAt, offset),
                           { kind: 'data', spans, carried: true }, String(offset));
  }
  assert.strictEqual(pixelsOfByte(pic, byteAt, 17), null);
  assert.strictEqual(pixelsOfByte(pic, byteAt, 23), null);
});

test('Sun raster runs, escapes and padding', () => {
  const { pic, byteAt } = sunRle();
  const at = (x, y) => {
    const where = locatePixel(pic, byteAt, x, y);
    return [where.offset, where.size, where.packet.offset, where.packet.number];
  };
  assert.deepStrictEqual(at(2, 0), [34, 1, 32, 0]);
  assert.deepStrictEqual(at(0, 1), [36, 1, 36, 2]);  // the escaped 0x80 is packet 2
  assert.deepStrictEqual(at(2, 1), [40, 1, 38, 3]);
  assert.deepStrictEqual(pixelsOfByte(pic, byteAt, 33).spans, [{ y: 0, x0: 0, x1: 3 }]);
  // The padding byte makes no pixel, but lies in the image data.
  assert.deepStrictEqual(pixelsOfByte(pic, byteAt, 35), { kind: 'data', spans: [], carried: true });
});

test('bytes the page does not carry', () => {
  const { pic } = tgaRle();
  const byteAt = reader([], 0);
  const where = locatePixel(pic, byteAt, 2, 1);
  assert.deepStrictEqual([where.carried, where.offset, where.packet], [false, 18, null]);
  assert.strictEqual(pixelsOfByte(pic, byteAt, 19).carried, false);
});

test('uncompressed pixels, right to left, one bit a pixel', () => {
  const pic = {
    format: 'tga', width: 4, height: 2, decoded: 8, dataOffset: 100, rowBytes: 12,
    bytesPerPixel: 3, runLength: false, topOrigin: true, rightToLeft: true, interleave: 1,
    map: null, stop: { reason: 'complete' },
  };
  const where = locatePixel(pic, () => -1, 0, 1);
  assert.deepStrictEqual([where.offset, where.size, where.column], [100 + 12 + 9, 3, 3]);
  assert.deepStrictEqual(pixelsOfByte(pic, () => -1, 100 + 12 + 10).spans,
                         [{ y: 1, x0: 0, x1: 1 }]);
  const bits = { ...pic, width: 10, rowBytes: 2, bytesPerPixel: 0, rightToLeft: false,
                 decoded: 20 };
  const bit = locatePixel(bits, () => -1, 9, 0);
  assert.deepStrictEqual([bit.offset, bit.bit], [101, 6]);
  assert.deepStrictEqual(pixelsOfByte(bits, () => -1, 101).spans, [{ y: 0, x0: 8, x1: 10 }]);
});

test('colour maps: TGA entries from First Entry Index on, Sun raster planes', () => {
  const tga = { format: 'tga', map: { offset: 18, first: 2, entries: 4, entryBytes: 3 } };
  assert.deepStrictEqual(mapEntry(tga, 3), { index: 3, outside: false, offset: 21, size: 3,
                                             planes: 1, planeSize: 4 });
  assert.strictEqual(mapEntry(tga, 1).outside, true);
  assert.strictEqual(mapEntry(tga, 6).outside, true);
  const pic = { ...tga, dataOffset: 30, rowBytes: 1, height: 1, runLength: false };
  assert.deepStrictEqual(pixelsOfByte(pic, () => -1, 23), { kind: 'map', entry: 3 });
  const sun = { format: 'sun-raster', map: { offset: 32, first: 0, entries: 4, entryBytes: 1 },
                dataOffset: 44, rowBytes: 2, height: 1, runLength: false };
  assert.deepStrictEqual(pixelsOfByte(sun, () => -1, 32 + 4 + 1), { kind: 'map', entry: 1 });
});

test('a picture cut short: pixels decoded, the rest not, and the break', () => {
  const pic = { width: 4, height: 3, decoded: 6, topOrigin: false, interleave: 1,
                rightToLeft: false, stop: { reason: 'file-ends', storedRow: 1, column: 2 } };
  const shown = [0, 1, 2].map((y) => [0, 1, 2, 3].map((x) => (isDecoded(pic, x, y) ? 1 : 0)));
  assert.deepStrictEqual(shown, [[0, 0, 0, 0], [1, 1, 0, 0], [1, 1, 1, 1]]);
  assert.deepStrictEqual(breakPixel(pic), { x: 2, y: 1 });
  assert.strictEqual(breakPixel({ ...pic, stop: { reason: 'complete' } }), null);
});

test('the preview: RGB and RGBA to a canvas, alpha alone', () => {
  assert.deepStrictEqual([...previewRgba([1, 2, 3, 4, 5, 6], 3, false)],
                         [1, 2, 3, 255, 4, 5, 6, 255]);
  assert.deepStrictEqual([...previewRgba([1, 2, 3, 9], 4, false)], [1, 2, 3, 9]);
  assert.deepStrictEqual([...previewRgba([1, 2, 3, 9], 4, true)], [9, 9, 9, 255]);
  assert.deepStrictEqual([...previewRgba([1, 2, 3], 3, true)], [255, 255, 255, 255]);
});

test('zoom and the pixel under the pointer', () => {
  const small = { width: 8, height: 4, preview: { step: 1 } };
  assert.deepStrictEqual(fitView(small, 320, 260), { zoom: 40, left: 0, top: 50 });
  assert.ok(showsGrid(small, fitView(small, 320, 260)));
  assert.deepStrictEqual(pixelAtPoint(small, { zoom: 40, left: 0, top: 50 }, 319, 51),
                         { x: 7, y: 0 });
  assert.strictEqual(pixelAtPoint(small, { zoom: 40, left: 0, top: 50 }, 10, 49), null);
  // A large picture, one pixel in four shown: the pointer names the pixel its square shows.
  const large = { width: 4096, height: 4096, preview: { step: 4 } };
  const view = fitView(large, 512, 512);
  assert.deepStrictEqual([view.zoom, showsGrid(large, view)], [0.125, false]);
  assert.deepStrictEqual(pixelAtPoint(large, view, 100.9, 3.4), { x: 804, y: 24 });
  // Zooming keeps the point under the pointer and stops at 64 screen pixels a preview pixel.
  const zoomed = zoomView(large, view, 2, 100, 100, view);
  assert.deepStrictEqual(zoomed, { zoom: 0.25, left: -100, top: -100 });
  assert.strictEqual(zoomView(large, zoomed, 1e6, 0, 0, view).zoom, 16);
  assert.strictEqual(zoomView(large, zoomed, 1e-6, 0, 0, view).zoom, 0.125);
});
