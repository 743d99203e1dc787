// The strip: the whole file (and what items claim past its end). The upper lane holds the items,
// coloured by depth, and the gaps; the middle lane the overlaps and the claims past the end; the
// lower lane the selection alone, in a colour no item has, with lines across the whole strip at
// its ends, so that even one byte of a large file stands out. The part in view is framed. On a
// failure the middle lane holds the place where the analysis stopped, in vermillion (the colour
// of depth 4: the items of both formats reach depth 3), and the upper lane hatches the bytes not
// read.

const strip = $('strip');
const stripBase = document.createElement('canvas');
const stripEnd = beyondRanges.reduce((end, range) => Math.max(end, range.end),
                                     Math.max(fileSize, 1));
const STRIP_HEIGHT = 28;
const LANES = { items: [0, 14], marks: [14, 21], selection: [21, 28] };

function cssVar(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

function drawStripBase() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(strip.clientWidth * ratio));
  const height = Math.round(STRIP_HEIGHT * ratio);
  const lane = (name) => LANES[name].map((y) => y * ratio);
  strip.width = stripBase.width = width;
  strip.height = stripBase.height = height;
  const context = stripBase.getContext('2d');
  const x = (offset) => offset / stripEnd * width;
  context.fillStyle = cssVar('--band-b');
  context.fillRect(0, 0, width, height);
  // One rectangle per pixel at most: of the segments that start in one pixel, the first that
  // reaches past it paints it (hundreds of thousands of segments can share a few pixels).
  const [top, bottom] = lane('items');
  let painted = -1;
  for (let i = 0; i < segments.starts.length; i++) {
    const start = segments.starts[i];
    if (start >= fileSize) break;
    const end = Math.min(i + 1 < segments.starts.length ? segments.starts[i + 1] : fileSize,
                         fileSize);
    const holder = segments.holders[i];
    const x0 = Math.max(Math.floor(x(start)), painted), x1 = Math.max(Math.ceil(x(end)), x0 + 1);
    if (holder < 0 || x1 <= painted) continue;
    context.fillStyle = DEPTH_COLOURS[items[holder].depth % DEPTH_COLOURS.length];
    context.fillRect(x0, top, x1 - x0, bottom - top);
    painted = x1;
  }
  const hatch = (ranges, colour, [from, to]) => {
    context.fillStyle = colour;
    for (const range of ranges) {
      const x0 = x(range.start), x1 = Math.max(x(range.end), x0 + 2);
      context.fillRect(x0, from, x1 - x0, to - from);
    }
  };
  hatch(gapRanges, cssVar('--gap'), lane('items'));
  drawFindings(context, width, ratio, lane);
  hatch(overlapRanges, cssVar('--overlap'), lane('marks'));
  hatch(beyondRanges, cssVar('--hover'), lane('marks'));
  if (stripEnd > fileSize) {
    context.fillStyle = cssVar('--fg');
    context.fillRect(x(fileSize) - 1, 0, 2, height);
  }
  if (failed) drawFailure(context, width, ratio, lane);
  drawStripMarks();
}

// The findings of the checks on the middle lane, at least 3 px wide so that one byte of a large
// file shows; the overlaps and the claims past the end, which have findings of their own, are
// drawn over them.
function drawFindings(context, width, ratio, lane) {
  if (findingRanges.length === 0) return;
  const x = (offset) => offset / stripEnd * width;
  const [top, bottom] = lane('marks');
  const mark = 3 * ratio;
  context.fillStyle = cssVar('--warned');
  for (const range of findingRanges) {
    const x0 = Math.min(Math.floor(x(range.start)), width - mark);
    const x1 = Math.max(Math.ceil(x(range.end)), x0 + mark);
    context.fillRect(x0, top, x1 - x0, bottom - top);
  }
}

// A failure: the bytes not read hatched on the upper lane, those walked without an item filled
// plain; the place on the middle lane, at
// least 3 px wide (at the right edge when it is the end of the file), with lines across both
// lanes at its ends.
function drawFailure(context, width, ratio, lane) {
  const x = (offset) => offset / stripEnd * width;
  const [top, bottom] = lane('items');
  const hatched = unreadPattern(context, ratio), walked = cssVar('--walked');
  for (const range of unreadRanges) {
    const x0 = x(range.start), x1 = Math.max(x(range.end), x0 + 2);
    context.fillStyle = range.walked ? walked : hatched;
    context.fillRect(x0, top, x1 - x0, bottom - top);
  }
  if (!place) return;
  const mark = 3 * ratio;
  const x0 = Math.min(Math.floor(x(place.start)), width - mark);
  const x1 = Math.max(Math.ceil(x(Math.min(place.end, fileSize))), x0 + mark);
  const [markTop, markBottom] = lane('marks');
  context.fillStyle = cssVar('--failure');
  context.fillRect(x0, markTop, x1 - x0, markBottom - markTop);
  context.fillRect(x0, 0, ratio, markBottom);
  context.fillRect(x1 - ratio, 0, ratio, markBottom);
}

// Stripes of the unread colour, as the legend and the hex view show bytes not read.
function unreadPattern(context, ratio) {
  const size = Math.max(4, Math.round(4 * ratio));
  const tile = document.createElement('canvas');
  tile.width = tile.height = size;
  const paint = tile.getContext('2d');
  paint.fillStyle = cssVar('--band-b');
  paint.fillRect(0, 0, size, size);
  paint.strokeStyle = cssVar('--unread');
  paint.lineWidth = Math.max(1, ratio);
  paint.beginPath();
  for (const shift of [-size, 0, size]) {
    paint.moveTo(shift, size);
    paint.lineTo(shift + size, 0);
  }
  paint.stroke();
  return context.createPattern(tile, 'repeat');
}

function drawStripMarks() {
  const context = strip.getContext('2d');
  const width = strip.width, height = strip.height;
  const ratio = height / STRIP_HEIGHT;
  context.drawImage(stripBase, 0, 0);
  const x = (offset) => offset / stripEnd * width;
  const first = hexView.top() * 16;
  const last = first + hexView.viewRows() * 16;
  context.strokeStyle = cssVar('--fg');
  context.lineWidth = 1;
  const x0 = x(first), x1 = Math.max(x(Math.min(last, fileSize)), x0 + 2);
  context.strokeRect(x0 + 0.5, 0.5, x1 - x0 - 1, LANES.marks[1] * ratio - 1);
  if (state.range) {
    const [top, bottom] = LANES.selection.map((y) => y * ratio);
    // The end of the file, selected as a failure's place, at the strip's right edge.
    const s0 = state.place && state.range.start >= fileSize ? width - 3
      : Math.floor(x(state.range.start));
    const s1 = Math.max(Math.ceil(x(Math.min(state.range.end, stripEnd))), s0 + 3);
    context.fillStyle = cssVar('--strip-selection');
    context.fillRect(s0, top + ratio, s1 - s0, bottom - top - ratio);
    context.fillRect(s0, 0, ratio, bottom);
    context.fillRect(s1 - ratio, 0, ratio, bottom);
  }
}

// What the colours of the strip mean, with as many depths as the file's items reach.
function drawLegend() {
  const legend = $('legend');
  legend.replaceChildren();
  const label = Object.fromEntries(L.legend);
  const failureLabel = Object.fromEntries(L.failureLegend);
  const swatch = (className, colour, text) => {
    const entry = element('span', undefined, 'entry');
    const mark = element('span', undefined, 'swatch ' + className);
    if (colour) mark.style.background = colour;
    entry.append(mark, text);
    return entry;
  };
  let deepest = 0;
  for (const item of items) if (item.ranged) deepest = Math.max(deepest, item.depth);
  const depths = element('span', undefined, 'entry depths');
  depths.append(label.depth);
  for (let depth = 0; depth <= Math.min(deepest, DEPTH_COLOURS.length - 1); depth++) {
    depths.append(swatch('depth', DEPTH_COLOURS[depth], String(depth)));
  }
  // A failure has no coverage: its place and the bytes not read stand where gaps would.
  const marks = failed
    ? [place && swatch('mark place', cssVar('--failure'), failureLabel.place),
       unreadRanges.some((range) => range.walked) &&
         swatch('walked', cssVar('--walked'), failureLabel.walked),
       unreadRanges.some((range) => !range.walked) &&
         swatch('unread', '', failureLabel.unread)].filter(Boolean)
    : [swatch('gap', cssVar('--gap'), label.gap),
       findingRanges.length && swatch('mark warned', cssVar('--warned'), L.warned),
       swatch('mark', cssVar('--overlap'), label.overlap),
       swatch('mark', cssVar('--hover'), label.beyond)].filter(Boolean);
  legend.append(depths, ...marks,
                swatch('selection', cssVar('--strip-selection'), label.selection),
                swatch('view', '', label.view));
}

strip.addEventListener('click', (event) => {
  const box = strip.getBoundingClientRect();
  const offset = Math.floor((event.clientX - box.left) / box.width * stripEnd);
  if (offset < fileSize) selectByte(offset);
  hexBox.focus({ preventScroll: true });
});
new ResizeObserver(drawStripBase).observe(strip);
window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
  drawStripBase();
  drawLegend();
});
