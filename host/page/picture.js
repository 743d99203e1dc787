// The picture beside the tree and the hex view: the preview zda-dump decoded, zoomed with the
// wheel or the buttons and moved by dragging. A pixel under the pointer selects the bytes that
// make it; the hex cursor inside the image data lights the pixels its byte makes.

const pic = JSON.parse($('zda-picture').textContent);
const pictureBox = $('picture');
const pictureCanvas = $('picture-canvas');
const pictureShown = !!(pic && pic.preview && pic.width > 0 && pic.height > 0);

// The preview's bytes, from the elements that carry them, and the preview on a canvas of its own
// size, drawn scaled onto the page's canvas.
const previewBytes = (function readPreview() {
  if (!pictureShown) return null;
  const nodes = document.getElementsByClassName('zda-preview');
  const size = pic.preview.width * pic.preview.height * pic.preview.channels;
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const node of nodes) {
    const binary = atob(node.textContent);
    for (let i = 0; i < binary.length && at < size; i++) bytes[at++] = binary.charCodeAt(i);
  }
  return bytes;
})();
const previewCanvas = document.createElement('canvas');
let alphaOnly = false;

function paintPreview() {
  const { width, height, channels } = pic.preview;
  previewCanvas.width = width;
  previewCanvas.height = height;
  const image = new ImageData(previewRgba(previewBytes, channels, alphaOnly), width, height);
  previewCanvas.getContext('2d').putImageData(image, 0, 0);
}

// The colour of the pixel the preview shows at a picture pixel (the top left of its square).
function previewColour(x, y) {
  const { width, channels, step } = pic.preview;
  const at = (Math.floor(y / step) * width + Math.floor(x / step)) * channels;
  const b = previewBytes;
  return [b[at], b[at + 1], b[at + 2], channels === 4 ? b[at + 3] : 255];
}

let view = null;
let fit = null;

function pictureSize() {
  return { width: pictureCanvas.clientWidth, height: pictureCanvas.clientHeight };
}

function fitPicture() {
  const box = pictureSize();
  fit = fitView(pic, box.width, box.height);
  view = { ...fit };
}

// Two small patterns: the checkerboard under transparent pixels, the hatch over pixels not
// decoded. Each is made once for the colours of the theme it is drawn in.
const patterns = new Map();
function makePattern(context, size, paint, key) {
  const name = size + ' ' + key;
  if (!patterns.has(name)) {
    const tile = document.createElement('canvas');
    tile.width = tile.height = size;
    paint(tile.getContext('2d'), size);
    patterns.set(name, context.createPattern(tile, 'repeat'));
  }
  return patterns.get(name);
}

function cssColour(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

function drawPicture() {
  if (!pictureShown || !view) return;
  const canvas = pictureCanvas;
  const box = pictureSize();
  if (canvas.width !== box.width || canvas.height !== box.height) {
    canvas.width = box.width;
    canvas.height = box.height;
  }
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  const step = pic.preview.step;
  const cell = view.zoom * step;  // screen pixels a preview pixel
  // The preview pixels in sight.
  const left = Math.max(0, Math.floor(-view.left / cell));
  const top = Math.max(0, Math.floor(-view.top / cell));
  const right = Math.min(pic.preview.width, Math.ceil((canvas.width - view.left) / cell));
  const bottom = Math.min(pic.preview.height, Math.ceil((canvas.height - view.top) / cell));
  if (right <= left || bottom <= top) return;
  const x0 = view.left + left * cell, y0 = view.top + top * cell;
  const w = (right - left) * cell, h = (bottom - top) * cell;
  context.fillStyle = makePattern(context, 16, (tile, size) => {
    tile.fillStyle = '#ffffff';
    tile.fillRect(0, 0, size, size);
    tile.fillStyle = '#cccccc';
    tile.fillRect(0, 0, size / 2, size / 2);
    tile.fillRect(size / 2, size / 2, size / 2, size / 2);
  }, 'checkerboard');
  context.fillRect(x0, y0, w, h);
  context.imageSmoothingEnabled = false;
  context.drawImage(previewCanvas, left, top, right - left, bottom - top, x0, y0, w, h);
  drawNotDecoded(context, left, top, right, bottom, cell);
  if (showsGrid(pic, view)) drawGrid(context, left, top, right, bottom, cell);
  drawLitPixels(context);
  drawBreak(context);
  if (state.pixel) {
    outlinePixels(context, state.pixel.x, state.pixel.y, step, step, cssColour('--selected-bg'));
  }
}

// Rows of the preview whose pixels were not decoded, hatched: what lies past the break.
function drawNotDecoded(context, left, top, right, bottom, cell) {
  if (pic.decoded >= pic.needed) return;
  const step = pic.preview.step;
  const ground = cssColour('--unread-cell') || '#e0e0e0';
  const line = cssColour('--unread') || '#a0a0a0';
  context.fillStyle = makePattern(context, 8, (tile, size) => {
    tile.fillStyle = ground;
    tile.fillRect(0, 0, size, size);
    tile.strokeStyle = line;
    tile.lineWidth = 2;
    tile.beginPath();
    tile.moveTo(0, size);
    tile.lineTo(size, 0);
    tile.stroke();
  }, ground + line);
  for (let row = top; row < bottom; row++) {
    const [start, end] = decodedColumns(pic, row * step);
    const from = Math.ceil(start / step), to = Math.ceil(end / step);
    const y = view.top + row * cell;
    if (from > left) {
      context.fillRect(view.left + left * cell, y, (Math.min(from, right) - left) * cell, cell);
    }
    if (to < right) {
      const a = Math.max(to, left);
      context.fillRect(view.left + a * cell, y, (right - a) * cell, cell);
    }
  }
}

function drawGrid(context, left, top, right, bottom, cell) {
  context.strokeStyle = 'rgba(128, 128, 128, 0.5)';
  context.lineWidth = 1;
  context.beginPath();
  for (let x = left; x <= right; x++) {
    const at = Math.round(view.left + x * cell) + 0.5;
    context.moveTo(at, view.top + top * cell);
    context.lineTo(at, view.top + bottom * cell);
  }
  for (let y = top; y <= bottom; y++) {
    const at = Math.round(view.top + y * cell) + 0.5;
    context.moveTo(view.left + left * cell, at);
    context.lineTo(view.left + right * cell, at);
  }
  context.stroke();
}

// A frame around picture pixels [x, x + width) x [y, y + height), at least a few screen pixels
// wide, so that a single pixel of a large picture shows.
function outlinePixels(context, x, y, width, height, colour, fill) {
  const sx = view.left + x * view.zoom, sy = view.top + y * view.zoom;
  const sw = Math.max(width * view.zoom, 3), sh = Math.max(height * view.zoom, 3);
  if (fill) {
    context.fillStyle = fill;
    context.fillRect(sx, sy, sw, sh);
  }
  context.strokeStyle = colour;
  context.lineWidth = 2;
  context.strokeRect(sx - 1, sy - 1, sw + 2, sh + 2);
}

// The pixels the byte under the hex cursor makes.
function litPixels() {
  if (!pictureShown || state.cursor >= fileSize) return null;
  const use = pixelsOfByte(pic, byteAt, state.cursor);
  return use && use.kind === 'data' ? use : null;
}

function drawLitPixels(context) {
  const lit = litPixels();
  if (!lit) return;
  const colour = cssColour('--cursor');
  for (const span of lit.spans) {
    outlinePixels(context, span.x0, span.y, span.x1 - span.x0, 1, colour,
                  'rgba(230, 159, 0, 0.35)');
  }
}

// Where decoding stopped, marked as the hex view marks the place of a failure: a frame round the
// pixel and a line along the rest of its row.
function drawBreak(context) {
  const at = breakPixel(pic);
  if (!at) return;
  const colour = cssColour('--failure');
  outlinePixels(context, at.x, at.y, 1, 1, colour);
  context.fillStyle = colour;
  const y = view.top + at.y * view.zoom;
  const x = view.left + at.x * view.zoom;
  context.fillRect(x, y - 2, (pic.width - at.x) * view.zoom, 2);
}

// Selects the bytes behind a pixel: its own, or the run that repeats its value. The tree shows
// the item that holds them; the side pane where they are.
function selectPixel(x, y, options) {
  const opts = options || {};
  const where = locatePixel(pic, byteAt, x, y);
  if (!where) return false;
  const run = where.packet && where.packet.run;
  const start = run ? where.packet.offset : where.offset;
  const size = run ? where.packet.size : where.carried ? where.size : 1;
  const holder = start < fileSize ? holderOf(start) : -1;
  state.item = holder;
  state.place = false;
  state.finding = -1;
  state.pixel = where;
  state.range = { start, end: start + size };
  state.cursor = Math.min(where.offset, Math.max(cellCount - 1, 0));
  if (holder >= 0) revealItem(holder);
  if (!opts.keepHash) setHash('#pixel-' + x + '-' + y);
  showInHex({ scrollHex: opts.scrollHex });
  refresh();
  return true;
}

function pixelsLabel() {
  const facts = [pic.width + ' × ' + pic.height];
  if (pic.preview.step > 1) facts.push(L.previewStep(pic.preview.step));
  if (pic.decoded < pic.needed) facts.push(L.pixelsDecoded(pic.decoded, pic.needed));
  return facts.join(' · ');
}

// The side pane on a pixel: where its bytes are, as the tree names them, then its row, packet,
// stored value, colour-map entry and colour.
function drawPixelInfo(info) {
  const where = state.pixel;
  const path = element('div', undefined, 'path');
  const holder = state.item;
  if (holder >= 0) {
    for (const id of [holder, ...ancestorsOf(items, holder)].reverse()) {
      const link = element('a', items[id].name);
      link.addEventListener('click', () => selectItem(id));
      path.append(link, ' › ');
    }
  }
  path.append(L.row + ' ' + where.row);
  if (where.packet) path.append(' › ' + L.packet + ' ' + where.packet.number);
  info.append(path, element('h2', L.pixel + ' (' + where.x + ', ' + where.y + ')'));
  const range = state.range;
  const table = rangeTable(range.start, range.end - range.start);
  const addRow = (label, text) => {
    const row = table.insertRow();
    row.append(element('th', label), element('td', text));
    return row;
  };
  addRow(L.storedPlace, L.rowColumn(where.row, where.column));
  if (where.packet) {
    const kind = where.packet.run ? L.runPacket : L.rawPacket;
    addRow(L.packetHead, where.packet.number + ': ' + kind + ', ' + hex(where.packet.offset) +
           ', ' + where.packet.size + ' ' + L.bytes);
  }
  if (!where.carried) {
    addRow('', L.rowNotCarried);
  } else {
    const value = storedValue(where);
    if (value) addRow(L.storedValue, value.text);
    if (value && pic.map) addRow(L.mapEntry, mapEntryText(mapEntry(pic, value.number)));
  }
  const [r, g, b, a] = previewColour(where.x, where.y);
  const colourRow = addRow(L.colour, '#' + [r, g, b].map((c) => c.toString(16).padStart(2, '0'))
    .join('').toUpperCase() + ' · α ' + a);
  const swatch = element('span', undefined, 'swatch');
  swatch.style.backgroundColor = 'rgba(' + r + ',' + g + ',' + b + ',' + a / 255 + ')';
  colourRow.cells[1].prepend(swatch);
  info.append(table);
}

// The pixel's stored bytes as the page carries them, and the number they hold; null when the
// page does not carry them.
function storedValue(where) {
  const bytes = [];
  for (let i = 0; i < where.size; i++) {
    const value = byteAt(where.offset + i);
    if (value < 0) return null;
    bytes.push(value);
  }
  const text = bytes.map((v) => v.toString(16).toUpperCase().padStart(2, '0')).join(' ');
  if (where.bit >= 0) {
    const bit = (bytes[0] >> where.bit) & 1;
    return { number: bit, text: L.bitOf(where.bit, text) + ' = ' + bit };
  }
  const number = bytes.length === 2 ? bytes[0] | bytes[1] << 8 : bytes[0];
  return { number, text };
}

function mapEntryText(entry) {
  if (entry.outside) return entry.index + ': ' + L.outsideMap;
  return entry.index + ', ' + hex(entry.offset) + (entry.planes === 3
    ? ' (' + L.planes + ')' : ', ' + entry.size + ' ' + L.bytes);
}

function startPicture() {
  if (!pic) return;
  pictureBox.hidden = false;
  $('picture-facts').textContent = pictureShown ? pixelsLabel() : '';
  const note = $('picture-note');
  if (pic.stop.reason !== 'complete') {
    note.textContent = (pictureShown ? L.decodingStopped : L.notDecoded) + ' ' + pic.stop.detail +
      (pic.stop.reason === 'file-ends' ? ' (' + hex(pic.stop.offset) + ', ' +
       L.rowColumn(pic.stop.storedRow, pic.stop.column) + ')' : '');
    note.hidden = false;
  }
  if (!pictureShown) {
    pictureCanvas.hidden = true;
    $('picture-tools').hidden = true;
    return;
  }
  paintPreview();
  new ResizeObserver(() => {
    fitPicture();
    drawPicture();
  }).observe(pictureCanvas);
  listenToPicture();
}

function listenToPicture() {
  const zoomBy = (factor) => {
    const box = pictureSize();
    view = zoomView(pic, view, factor, box.width / 2, box.height / 2, fit);
    drawPicture();
  };
  $('zoom-in').addEventListener('click', () => zoomBy(2));
  $('zoom-out').addEventListener('click', () => zoomBy(0.5));
  $('zoom-fit').addEventListener('click', () => { fitPicture(); drawPicture(); });
  $('alpha-only').addEventListener('change', (event) => {
    alphaOnly = event.target.checked;
    paintPreview();
    drawPicture();
  });
  pictureCanvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    view = zoomView(pic, view, event.deltaY < 0 ? 2 : 0.5, event.offsetX, event.offsetY, fit);
    drawPicture();
  }, { passive: false });
  let drag = null;
  let hovered = '';
  pictureCanvas.addEventListener('mousedown', (event) => {
    drag = { x: event.offsetX, y: event.offsetY, left: view.left, top: view.top, moved: false };
  });
  pictureCanvas.addEventListener('mousemove', (event) => {
    if (drag && event.buttons === 1) {
      const dx = event.offsetX - drag.x, dy = event.offsetY - drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
      if (drag.moved) {
        view = { zoom: view.zoom, left: drag.left + dx, top: drag.top + dy };
        drawPicture();
      }
      return;
    }
    const at = pixelAtPoint(pic, view, event.offsetX, event.offsetY);
    const key = at ? at.x + ',' + at.y : '';
    if (!at || key === hovered) return;
    hovered = key;
    selectPixel(at.x, at.y, { keepHash: true });
  });
  pictureCanvas.addEventListener('mouseup', (event) => {
    const moved = drag && drag.moved;
    drag = null;
    if (moved) return;
    const at = pixelAtPoint(pic, view, event.offsetX, event.offsetY);
    if (at && !selectPixel(at.x, at.y)) status(L.pixelNotDecoded);
  });
}
