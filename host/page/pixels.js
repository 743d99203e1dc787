// The picture's pixels and the bytes that make them, from what zda-dump writes of the picture (its
// layout, and the run-length stream's state at the start of each row) and the bytes the page
// carries: no table a pixel. Pixels are named as the screen shows them, x from the left and y from
// the top; the file stores them in rows of its own order ("stored rows").
'use strict';

const SUN_ESCAPE = 0x80;
const CHECKPOINT_NUMBERS = 5;  // offset, remaining, run, packet offset, next packet number
const MAX_SPANS = 65536;       // a run can make a great many pixels; more are not lit

// Interleaved files store one group of lines (those of one remainder modulo 2 or 4), then the next.
function groupRows(pic, group) {
  const h = pic.height, step = pic.interleave;
  return h > group ? Math.floor((h - group + step - 1) / step) : 0;
}

function lineOfStored(pic, stored) {
  for (let group = 0; group < pic.interleave; group++) {
    const rows = groupRows(pic, group);
    if (stored < rows) return group + stored * pic.interleave;
    stored -= rows;
  }
  return 0;
}

function storedOfLine(pic, line) {
  let stored = 0;
  for (let group = 0; group < line % pic.interleave; group++) stored += groupRows(pic, group);
  return stored + Math.floor(line / pic.interleave);
}

const storedRowOf = (pic, y) => storedOfLine(pic, pic.topOrigin ? y : pic.height - 1 - y);
const displayRowOf = (pic, stored) => {
  const line = lineOfStored(pic, stored);
  return pic.topOrigin ? line : pic.height - 1 - line;
};
const storedColumnOf = (pic, x) => (pic.rightToLeft ? pic.width - 1 - x : x);

// The screen columns [start, end) of row y that were decoded before decoding stopped.
function decodedColumns(pic, y) {
  const before = pic.decoded - storedRowOf(pic, y) * pic.width;
  const count = Math.max(0, Math.min(pic.width, before));
  return pic.rightToLeft ? [pic.width - count, pic.width] : [0, count];
}

function isDecoded(pic, x, y) {
  if (!(x >= 0 && y >= 0 && x < pic.width && y < pic.height)) return false;
  const [start, end] = decodedColumns(pic, y);
  return x >= start && x < end;
}

// Where decoding stopped because the bytes ran out, as a pixel on screen; null otherwise.
function breakPixel(pic) {
  if (pic.stop.reason !== 'file-ends' || pic.width === 0 || pic.height === 0 ||
      pic.stop.storedRow >= pic.height) return null;
  const column = Math.min(pic.stop.column, pic.width - 1);
  return { x: pic.rightToLeft ? pic.width - 1 - column : column,
           y: displayRowOf(pic, pic.stop.storedRow) };
}

// The screen pixels of stored row bytes [begin, end), as one span of row y.
function spanOfBytes(pic, row, begin, end) {
  const bpp = pic.bytesPerPixel;
  let first = bpp === 0 ? begin * 8 : Math.floor(begin / bpp);
  let last = Math.min(pic.width, bpp === 0 ? end * 8 : Math.ceil(end / bpp));
  if (first >= last) return null;
  if (pic.rightToLeft) [first, last] = [pic.width - last, pic.width - first];
  return { y: displayRowOf(pic, row), x0: first, x1: last };
}

// Walks the run-length stream from checkpoint `index` on, handing visit each stretch of a stored
// row that one packet makes: {row, begin, end} (bytes of the stored row), run, packetOffset,
// packetSize, packet (its number, from 0 in file order) and valueOffset (a run's value, or the
// bytes of row byte begin). Stops when visit returns false; gives false when a byte it needs is
// not carried by the page or past the end of the file.
function walkPackets(pic, byteAt, index, visit) {
  const sun = pic.format === 'sun-raster';
  const unit = sun ? 1 : pic.bytesPerPixel;
  const header = sun ? 2 : 1;
  const at0 = index * CHECKPOINT_NUMBERS;
  let [offset, remaining, run, packetOffset, next] = pic.rows.slice(at0, at0 + CHECKPOINT_NUMBERS);
  run = run === 1;
  let packetSize = 0;
  if (remaining > 0) {
    if (run) {
      packetSize = header + unit;
    } else {
      const head = byteAt(packetOffset);
      if (head < 0) return false;
      packetSize = 1 + ((head & 0x7f) + 1) * unit;
    }
  }
  let packet = next - 1;
  for (let row = index * pic.stride; row < pic.height; row++) {
    for (let at = 0; at < pic.rowBytes;) {
      let valueOffset;
      if (remaining === 0) {
        const head = byteAt(offset);
        if (head < 0) return false;
        packetOffset = offset;
        packet = next++;
        if (sun && head !== SUN_ESCAPE) {
          if (visit({ row, begin: at, end: at + 1, run: false, packetOffset, packetSize: 1, packet,
                      valueOffset: offset }) === false) return true;
          offset += 1;
          at += 1;
          continue;
        }
        if (sun) {
          const count = byteAt(offset + 1);
          if (count < 0) return false;
          if (count === 0) {  // an escaped 0x80
            if (visit({ row, begin: at, end: at + 1, run: true, packetOffset, packetSize: 2,
                        packet, valueOffset: offset }) === false) return true;
            offset += 2;
            at += 1;
            continue;
          }
          remaining = count + 1;
          run = true;
          packetSize = 3;
          offset += 3;
        } else {
          remaining = (head & 0x7f) + 1;
          run = (head & 0x80) !== 0;
          packetSize = 1 + (run ? 1 : remaining) * unit;
          offset += run ? 1 + unit : 1;
        }
      }
      const count = Math.min(remaining, Math.floor((pic.rowBytes - at) / unit));
      if (count === 0) return false;
      valueOffset = run ? packetOffset + header : offset;
      if (!run) offset += count * unit;
      remaining -= count;
      if (visit({ row, begin: at, end: at + count * unit, run, packetOffset, packetSize, packet,
                  valueOffset }) === false) return true;
      at += count * unit;
    }
  }
  return true;
}

// The colour-map entry of a stored index: its place in the map, or that it lies outside it.
function mapEntry(pic, index) {
  const map = pic.map;
  const sun = pic.format === 'sun-raster';
  const entry = sun ? index : index - map.first;
  if (entry < 0 || entry >= map.entries) return { index, outside: true };
  return { index, outside: false, offset: map.offset + entry * map.entryBytes,
           size: map.entryBytes, planes: sun ? 3 : 1, planeSize: map.entries };
}

// The bytes behind the pixel at (x, y): {offset, size} of its own bytes (bit: the bit of that
// byte, for one bit a pixel), its stored row and column, and for run-length data its packet
// ({offset, size, number, run}). carried is false when the page lacks the bytes to walk the
// packets: offset is then where the row's data starts. Null for a pixel not decoded.
function locatePixel(pic, byteAt, x, y) {
  if (!isDecoded(pic, x, y)) return null;
  const row = storedRowOf(pic, y), column = storedColumnOf(pic, x);
  const oneBit = pic.bytesPerPixel === 0;
  const rowByte = oneBit ? Math.floor(column / 8) : column * pic.bytesPerPixel;
  const where = { x, y, row, column, offset: 0, size: oneBit ? 1 : pic.bytesPerPixel,
                  bit: oneBit ? 7 - column % 8 : -1, packet: null, carried: true };
  if (!pic.runLength) {
    where.offset = pic.dataOffset + row * pic.rowBytes + rowByte;
    return where;
  }
  const index = Math.min(Math.floor(row / pic.stride), pic.rows.length / CHECKPOINT_NUMBERS - 1);
  let found = null;
  walkPackets(pic, byteAt, index, (piece) => {
    if (piece.row < row || (piece.row === row && piece.end <= rowByte)) return true;
    if (piece.row === row && piece.begin <= rowByte) found = piece;
    return false;
  });
  if (!found) {
    where.carried = false;
    where.offset = pic.rows[index * CHECKPOINT_NUMBERS];
    return where;
  }
  where.packet = { offset: found.packetOffset, size: found.packetSize, number: found.packet,
                   run: found.run };
  where.offset = found.run ? found.valueOffset : found.valueOffset + rowByte - found.begin;
  // A Sun raster run repeats one byte, whatever the pixel's size.
  if (found.run && pic.format === 'sun-raster') where.size = 1;
  return where;
}

function addSpan(spans, span) {
  if (!span || spans.length >= MAX_SPANS) return;
  const last = spans[spans.length - 1];
  if (last && last.y === span.y && last.x1 === span.x0) last.x1 = span.x1;
  else spans.push(span);
}

// What the byte at offset makes: {kind: 'map', entry} for a byte of the colour map, {kind:
// 'data', spans: [{y, x0, x1}], carried} for one of the image data (the pixels it helps make,
// those of its whole packet for a run or a packet's header), null for any other byte.
function pixelsOfByte(pic, byteAt, offset) {
  const map = pic.map;
  if (map) {
    const planes = pic.format === 'sun-raster' ? 3 : 1;
    const at = offset - map.offset;
    if (at >= 0 && at < map.entries * map.entryBytes * planes) {
      const entry = planes === 3 ? at % map.entries : map.first + Math.floor(at / map.entryBytes);
      return { kind: 'map', entry };
    }
  }
  const at = offset - pic.dataOffset;
  if (at < 0 || pic.rowBytes === 0) return null;
  const spans = [];
  if (!pic.runLength) {
    const row = Math.floor(at / pic.rowBytes);
    if (row >= pic.height) return null;
    addSpan(spans, spanOfBytes(pic, row, at % pic.rowBytes, at % pic.rowBytes + 1));
    return { kind: 'data', spans, carried: true };
  }
  const count = pic.rows.length / CHECKPOINT_NUMBERS;
  if (count === 0) return null;
  // The last row that starts at or before the byte, and back past rows that start inside a
  // packet, whose beginning lies before them.
  let low = 0, high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (pic.rows[middle * CHECKPOINT_NUMBERS] <= offset) low = middle;
    else high = middle - 1;
  }
  let index = low;
  while (index > 0 && pic.rows[index * CHECKPOINT_NUMBERS + 1] !== 0) index--;
  let inData = false;
  const carried = walkPackets(pic, byteAt, index, (piece) => {
    if (piece.packetOffset > offset) return false;
    if (offset >= piece.packetOffset + piece.packetSize) return true;
    inData = true;
    const whole = piece.run || pic.format === 'sun-raster' || offset === piece.packetOffset;
    if (whole) {
      addSpan(spans, spanOfBytes(pic, piece.row, piece.begin, piece.end));
    } else if (offset >= piece.valueOffset &&
               offset - piece.valueOffset < piece.end - piece.begin) {
      const rowByte = piece.begin + offset - piece.valueOffset;
      addSpan(spans, spanOfBytes(pic, piece.row, rowByte, rowByte + 1));
    }
    return spans.length < MAX_SPANS;
  });
  if (!inData && carried) return null;
  return { kind: 'data', spans, carried };
}

// The preview's pixels as a canvas takes them (RGBA), from its RGB or RGBA bytes; alphaOnly shows
// each pixel's alpha as grey, opaque.
function previewRgba(bytes, channels, alphaOnly) {
  const count = Math.floor(bytes.length / channels);
  const out = new Uint8ClampedArray(count * 4);
  for (let i = 0, from = 0, to = 0; i < count; i++, from += channels, to += 4) {
    const alpha = channels === 4 ? bytes[from + 3] : 255;
    if (alphaOnly) {
      out[to] = out[to + 1] = out[to + 2] = alpha;
      out[to + 3] = 255;
    } else {
      out[to] = bytes[from];
      out[to + 1] = bytes[from + 1];
      out[to + 2] = bytes[from + 2];
      out[to + 3] = alpha;
    }
  }
  return out;
}

// The view of the picture: zoom is screen pixels a picture pixel, (left, top) where the
// picture's top left corner lies on the canvas.
function fitView(pic, boxWidth, boxHeight) {
  const zoom = Math.min(boxWidth / pic.width, boxHeight / pic.height, maxZoom(pic));
  return {
    zoom, left: (boxWidth - pic.width * zoom) / 2, top: (boxHeight - pic.height * zoom) / 2,
  };
}

// Zoomed in until one pixel of the preview is 64 screen pixels wide.
const maxZoom = (pic) => 64 / pic.preview.step;

// The view zoomed by factor, the point (x, y) of the canvas staying where it is.
function zoomView(pic, view, factor, x, y, fit) {
  const zoom = Math.max(Math.min(view.zoom * factor, maxZoom(pic)), Math.min(fit.zoom, 1));
  const scale = zoom / view.zoom;
  return { zoom, left: x - (x - view.left) * scale, top: y - (y - view.top) * scale };
}

// The picture pixel under a point of the canvas, taken to the one the preview shows for its
// square (its top left pixel); null outside the picture.
function pixelAtPoint(pic, view, x, y) {
  const px = Math.floor((x - view.left) / view.zoom);
  const py = Math.floor((y - view.top) / view.zoom);
  if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) return null;
  const step = pic.preview.step;
  return { x: px - px % step, y: py - py % step };
}

// A grid between pixels of the preview once they are this many screen pixels wide.
const GRID_FROM = 8;
const showsGrid = (pic, view) => view.zoom * pic.preview.step >= GRID_FROM;

if (typeof module !== 'undefined') {
  module.exports = {
    storedRowOf, displayRowOf, storedColumnOf, decodedColumns, isDecoded, breakPixel,
    walkPackets, mapEntry, locatePixel, pixelsOfByte, previewRgba, fitView, zoomView,
    pixelAtPoint, showsGrid, maxZoom,
  };
}
