// The file as the page knows it, from the two data elements of the page: the file's JSON document
// (the model) and the bytes the page carries, read through the modules before this one.
const L = LABELS[document.documentElement.lang === 'ja' ? 'ja' : 'en'];
const ROW = 20;             // px, the height of a row in both views (as --row in the style)
const MAX_SCROLL = 8000000; // px; browsers draw no taller element (Chromium: 33,554,428 px)
const DEPTH_COLOURS = ['#0072b2', '#e69f00', '#009e73', '#56b4e9', '#d55e00', '#cc79a7',
                       '#f0e442'];

const $ = (id) => document.getElementById(id);
const model = JSON.parse($('zda-model').textContent);
const carried = JSON.parse($('zda-bytes').textContent);
const fileSize = carried.fileSize;
// A failed analysis gets its page too: its items are those read before the failure, and its
// diagnosis (when zda-dump could tell why it failed) gives the reason and the place.
const failed = model.success === false;
const diagnosis = model.diagnosis || null;

const place = failurePlace(diagnosis, fileSize);
// The cells of the hex view: the bytes, and the end of the file when the place needs it.
const cellCount = fileSize + (place && place.pastEnd ? 1 : 0);
const inPlace = (offset) => !!place && offset >= place.start && offset < place.end;

const pieceNodes = document.getElementsByClassName('zda-piece');
const { windows, windowIndex, byteAt } =
  carriedBytes(carried, (index) => pieceNodes[index].textContent);

const items = flattenItems(model);
// The texts of an item are made when first needed: a file can have hundreds of thousands of
// items, and the tree draws only a few of them.
const lines = new Array(items.length);
const searches = new Array(items.length);
function valueLine(item) {
  if (lines[item.id] === undefined) lines[item.id] = valueText(item.value, 48);
  return lines[item.id];
}
const matches = (item) => {
  if (searches[item.id] === undefined) searches[item.id] = searchText(item);
  return searches[item.id].includes(state.filter);
};

const segments = buildSegments(items);
const segmentIndex = (offset) => segmentAt(segments, offset);
const holderOf = (offset) => segments.holders[segmentIndex(offset)];

const coverage = coverageRanges(model);
const gapRanges = coverage.gaps;
const overlapRanges = coverage.overlaps;
const beyondRanges = coverage.beyond;
// A failure's model has no coverage: what the analysis would have claimed is not known.
const unreadRanges = failed ? bytesNotRead(segments, fileSize, place, walkedRange(diagnosis)) : [];
const stops = stopsOf(failed, coverage, unreadRanges, place);

const findings = readFindings(model, fileSize);
const placedFindings = placedOf(findings);
const findingRanges = markedRanges(placedFindings);
const { findingsOfItem, fieldsOfFinding } = fieldsOfFindings(findings, items);
