// The page of zda-dump --html: the item tree beside a hex view of the file, linked both ways.
// Everything it shows comes from the two data elements of the page: the file's JSON document
// (the model) and the bytes the page carries. Both views draw only the rows in sight, so a file
// of hundreds of thousands of items or tens of megabytes stays responsive.
'use strict';

(function () {
  const LABELS = {
    en: {
      goto: 'Go to offset',
      filter: 'Filter',
      gaps: 'Gaps and overlaps',
      report: 'Report of the plug-in',
      uncovered: 'Bytes no field covers',
      overlapping: 'Bytes two fields or more claim',
      beyondEnd: 'Bytes claimed past the end of the file',
      none: 'none',
      offset: 'Offset',
      size: 'Size',
      end: 'End',
      level: 'Level',
      value: 'Value',
      description: 'Description',
      detail: 'Detail',
      bytes: 'bytes',
      items: 'items',
      gap: 'Not covered by any field',
      overlap: 'Claimed by',
      notEmbedded: 'not carried by this page',
      windows: 'bytes around every item and gap carried',
      noteWindows: '·· marks bytes this page does not carry: it carries the bytes around ' +
        'every item and gap. COMMAND carries every byte of a file up to LIMIT.',
      noteCapped: '·· marks bytes this page does not carry: a page carries at most LIMIT of a ' +
        'file, so this one carries the bytes around every item and gap.',
      andMore: (n) => 'and ' + n + ' more',
      legend: [['depth', 'Depth'], ['gap', 'gap'], ['overlap', 'overlap'],
               ['beyond', 'past the end'], ['selection', 'selection'], ['view', 'in view']],
      copied: 'Copied',
      matches: 'matches',
      badOffset: 'Not an offset in the file',
      noValue: 'This item has no value',
      keys: [['↑ ↓ ← → Home End', 'tree'], ['↑ ↓ ← → PgUp PgDn', 'hex cursor'],
             ['g', 'go to offset'], ['/', 'filter'], ['n N', 'next / previous gap'],
             ['c', 'copy offset'], ['y', 'copy value'], ['Tab', 'tree ⇄ hex']],
      // A failed analysis.
      failed: 'The analysis failed',
      hint: 'Hint:',
      goToPlace: 'Go to where it stopped:',
      place: 'Where the analysis stopped',
      noPlace: 'no place in the file',
      unreadBytes: 'Bytes that no item read before the failure covers',
      unread: 'Not covered by the items read before the failure',
      failureList: 'Where it stopped, bytes not read',
      stoppedHere: 'The analysis stopped here',
      stoppedDetail: 'the items above were read before it failed',
      fileEnd: 'The end of the file: the analysis needed bytes past it',
      structure: 'Structure',
      field: 'Field',
      reason: 'Reason',
      itemsRead: 'items read before the failure',
      failureLegend: [['place', 'where it stopped'], ['unread', 'not read']],
      failureKeys: [['f', 'where it stopped'], ['n N', 'next / previous place or bytes not read']],
      // What the rules of zda-dump --check find.
      checks: 'Checks',
      checksFound: (warn, info) => warn + ' warn, ' + info +
        ' info, as zda-dump --check finds them',
      noChecks: 'No rule of zda-dump --check fires',
      severity: 'Severity',
      fields: 'In the fields',
      finding: 'Finding',
      warned: 'check finding',
      checkKeys: [['w W', 'next / previous check finding']],
    },
    ja: {
      goto: 'オフセットへ移動',
      filter: '絞り込み',
      gaps: '隙間と重なり',
      report: 'プラグインのレポート',
      uncovered: 'どのフィールドにも含まれないバイト',
      overlapping: '複数のフィールドが重なるバイト',
      beyondEnd: 'ファイル末尾を越えるバイト',
      none: 'なし',
      offset: 'オフセット',
      size: 'サイズ',
      end: '終端',
      level: 'レベル',
      value: '値',
      description: '説明',
      detail: '詳細',
      bytes: 'バイト',
      items: '項目',
      gap: 'どのフィールドにも含まれない',
      overlap: '重なっている項目',
      notEmbedded: 'このページには含まれていません',
      windows: '項目と隙間の周辺のバイトのみ収録',
      noteWindows: '·· はこのページに含まれていないバイトです。このページは各項目と隙間の前後の' +
        'バイトだけを収録しています。COMMAND なら LIMIT までのファイルの全バイトを収録します。',
      noteCapped: '·· はこのページに含まれていないバイトです。1 ページに収録できるのは LIMIT ' +
        'までのため、各項目と隙間の前後のバイトだけを収録しています。',
      andMore: (n) => 'ほか ' + n + ' 件',
      legend: [['depth', '深さ'], ['gap', '隙間'], ['overlap', '重なり'],
               ['beyond', '末尾より後'], ['selection', '選択'], ['view', '表示範囲']],
      copied: 'コピーしました',
      matches: '件一致',
      badOffset: 'ファイル内のオフセットではありません',
      noValue: 'この項目には値がありません',
      keys: [['↑ ↓ ← → Home End', 'ツリー'], ['↑ ↓ ← → PgUp PgDn', 'HEX カーソル'],
             ['g', 'オフセットへ移動'], ['/', '絞り込み'], ['n N', '次 / 前の隙間'],
             ['c', 'オフセットをコピー'], ['y', '値をコピー'], ['Tab', 'ツリー ⇄ HEX']],
      failed: '解析に失敗しました',
      hint: 'ヒント:',
      goToPlace: '解析が止まった箇所へ移動:',
      place: '解析が止まった箇所',
      noPlace: 'ファイル内の箇所なし',
      unreadBytes: '失敗の前に読まれた項目が含まないバイト',
      unread: '失敗の前に読まれた項目に含まれない',
      failureList: '止まった箇所と未読のバイト',
      stoppedHere: '解析はここで止まりました',
      stoppedDetail: '上の項目は失敗の前に読まれたものです',
      fileEnd: 'ファイルの終端: 解析にはこれより後のバイトが必要でした',
      structure: '構造',
      field: 'フィールド',
      reason: '理由',
      itemsRead: '項目 (失敗の前に読まれたもの)',
      failureLegend: [['place', '止まった箇所'], ['unread', '未読']],
      failureKeys: [['f', '止まった箇所'], ['n N', '次 / 前の止まった箇所・未読のバイト']],
      checks: 'チェック',
      checksFound: (warn, info) => 'zda-dump --check の結果: 警告 (warn) ' + warn +
        ' 件、情報 (info) ' + info + ' 件',
      noChecks: 'zda-dump --check の規則はどれも該当しません',
      severity: '重大度',
      fields: '該当するフィールド',
      finding: '指摘',
      warned: 'チェックの指摘',
      checkKeys: [['w W', '次 / 前のチェックの指摘']],
    },
  };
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

  // Where the analysis stopped, as the cells of the hex view that mark it: its bytes in the file,
  // the one byte at its offset when its size is 0, and a cell after the last byte for the end of
  // the file when it needed bytes past it. Null when the reason names no place.
  const place = (function () {
    if (!diagnosis || typeof diagnosis.offset !== 'number') return null;
    const offset = diagnosis.offset, size = diagnosis.size || 0;
    const reach = offset + Math.max(size, 1);
    const pastEnd = reach > fileSize;
    return { offset, size, start: Math.min(offset, fileSize), end: pastEnd ? fileSize + 1 : reach,
             pastEnd };
  })();
  // The cells of the hex view: the bytes, and the end of the file when the place needs it.
  const cellCount = fileSize + (place && place.pastEnd ? 1 : 0);
  const inPlace = (offset) => !!place && offset >= place.start && offset < place.end;

  const hex = (n, width) => '0x' + n.toString(16).toUpperCase().padStart(width || 0, '0');
  const both = (n) => hex(n) + ' (' + n + ')';

  // ---------------------------------------------------------------------------------------
  // The bytes: windows of the file, found by binary search. Their bytes follow one another in
  // pieces of pieceSize bytes, each the base64 text of one element; a piece is decoded when one
  // of its bytes is first shown, and only the pieces last shown are kept.

  const PIECES_KEPT = 16;
  const pieceNodes = document.getElementsByClassName('zda-piece');
  const windows = [];
  (function indexWindows() {
    let at = 0;
    for (const [offset, size] of carried.windows) {
      windows.push({ offset, end: offset + size, at });
      at += size;
    }
  })();
  const decodedPieces = new Map();

  function piece(index) {
    let bytes = decodedPieces.get(index);
    if (bytes) {
      decodedPieces.delete(index);
    } else {
      const binary = atob(pieceNodes[index].textContent);
      bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      if (decodedPieces.size >= PIECES_KEPT) {
        decodedPieces.delete(decodedPieces.keys().next().value);
      }
    }
    decodedPieces.set(index, bytes);
    return bytes;
  }

  function windowIndex(offset) {
    let low = 0, high = windows.length - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      if (windows[middle].end <= offset) low = middle + 1;
      else if (windows[middle].offset > offset) high = middle - 1;
      else return middle;
    }
    return -1;
  }

  // The byte at an offset, -1 when the page does not carry it.
  function byteAt(offset) {
    const w = windowIndex(offset);
    if (w < 0) return -1;
    const at = windows[w].at + offset - windows[w].offset;
    return piece(Math.floor(at / carried.pieceSize))[at % carried.pieceSize];
  }

  // ---------------------------------------------------------------------------------------
  // The items, in tree order (parents before children); item N of the hash is items[N].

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

  const items = [];
  function addItem(node, parent, depth) {
    if (node.levelMark !== undefined) return;
    const item = new Item(items.length, node, parent, depth);
    items.push(item);
    for (const child of node.children || NONE) addItem(child, item.id, depth + 1);
    item.next = items.length;
  }
  for (const top of model.partialItems || model.items || []) addItem(top, -1, 0);

  function valueNumber(value) {
    let digits = '';
    for (let i = value.bytes.length - 2; i >= 0; i -= 2) digits += value.bytes.substr(i, 2);
    return BigInt('0x' + (digits || '0'));
  }

  // The value as one line: numbers in decimal and hexadecimal, texts quoted, other bytes in hex.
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
  // The texts of an item are made when first needed: a file can have hundreds of thousands of
  // items, and the tree draws only a few of them.
  const lines = new Array(items.length);
  const searches = new Array(items.length);
  function valueLine(item) {
    if (lines[item.id] === undefined) lines[item.id] = valueText(item.value, 48);
    return lines[item.id];
  }

  // What the filter looks through: the name, the whole value as the info pane shows it, and the
  // value's bytes in hexadecimal, run together and a byte apart.
  function searchText(item) {
    if (searches[item.id] === undefined) {
      let text = item.name;
      if (item.value) {
        const bytes = item.value.bytes || '';
        text += '\u0000' + valueText(item.value, 0) + '\u0000' + bytes + '\u0000' +
          bytes.replace(/(..)(?!$)/g, '$1 ');
      }
      searches[item.id] = text.toLowerCase();
    }
    return searches[item.id];
  }
  const matches = (item) => searchText(item).includes(state.filter);

  // ---------------------------------------------------------------------------------------
  // Which item holds each byte: the file cut into segments, each held by its innermost item
  // (the deepest one; of two as deep, the later), -1 where none is.

  // count numbers, sorted. Below 4 GiB, as the offsets of any file the plug-in reads are, sorted as
  // 32-bit numbers: a sort of doubles takes nearly twice as long.
  function sortedNumbers(count, numberAt) {
    const doubles = new Float64Array(count);
    let small = true;
    for (let i = 0; i < count; i++) {
      doubles[i] = numberAt(i);
      if (doubles[i] >= 4294967296) small = false;
    }
    return small ? Float64Array.from(Uint32Array.from(doubles).sort()) : doubles.sort();
  }

  // The ends of the items cut the file into spans; the items, innermost first, each take the
  // spans of their range that no item took before them, the next free span found through a
  // union-find of the spans taken. That is a sort of the ends and little more, however the items
  // nest or overlap.
  const segments = (function () {
    const ranged = [];
    let deepest = 0;
    for (const item of items) {
      if (!item.ranged) continue;
      ranged.push(item);
      deepest = Math.max(deepest, item.depth);
    }
    const bounds = sortedNumbers(ranged.length * 2, (i) => {
      const item = ranged[i >> 1];
      return i & 1 ? item.end : item.offset;
    });
    let count = 0;
    for (let i = 0; i < bounds.length; i++) {
      if (i === 0 || bounds[i] !== bounds[i - 1]) bounds[count++] = bounds[i];
    }
    const cuts = bounds.subarray(0, count);
    const find = (value) => {
      let low = 0, high = count - 1;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (cuts[middle] < value) low = middle + 1;
        else high = middle;
      }
      return low;
    };
    // The innermost first: deepest first, and of one depth the later first.
    const perDepth = new Int32Array(deepest + 2);
    for (const item of ranged) perDepth[deepest - item.depth + 1]++;
    for (let d = 1; d < perDepth.length; d++) perDepth[d] += perDepth[d - 1];
    const byRank = new Array(ranged.length);
    for (let i = ranged.length - 1; i >= 0; i--) {
      byRank[perDepth[deepest - ranged[i].depth]++] = ranged[i];
    }
    const holder = new Int32Array(count).fill(-1);
    const nextFree = new Int32Array(count + 1);
    for (let i = 0; i <= count; i++) nextFree[i] = i;
    const free = (at) => {
      let root = at;
      while (nextFree[root] !== root) root = nextFree[root];
      while (nextFree[at] !== root) { const up = nextFree[at]; nextFree[at] = root; at = up; }
      return root;
    };
    for (const item of byRank) {
      const last = find(item.end);
      for (let at = free(find(item.offset)); at < last; at = free(at + 1)) {
        holder[at] = item.id;
        nextFree[at] = at + 1;
      }
    }
    const segmentStarts = [], holders = [];
    if (count === 0 || cuts[0] > 0) { segmentStarts.push(0); holders.push(-1); }
    for (let at = 0; at < count; at++) {
      if (holders.length && holders[holders.length - 1] === holder[at]) continue;
      segmentStarts.push(cuts[at]);
      holders.push(holder[at]);
    }
    return { starts: Float64Array.from(segmentStarts), holders: Int32Array.from(holders) };
  })();

  function segmentIndex(offset) {
    let low = 0, high = segments.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (segments.starts[middle] <= offset) low = middle;
      else high = middle - 1;
    }
    return low;
  }
  const holderOf = (offset) => segments.holders[segmentIndex(offset)];

  // The coverage ranges, as [start, end) lists.
  const coverage = model.coverage || { uncovered: [], overlapping: [], beyondEnd: [] };
  const toRange = (range) => ({ start: range.offset, end: range.offset + range.size, range });
  const gapRanges = coverage.uncovered.map(toRange);
  const overlapRanges = coverage.overlapping.map(toRange);
  const beyondRanges = coverage.beyondEnd.map(toRange);

  // On a failure, the bytes that no item read before it holds, the place aside: the analysis never
  // reached them. It reads a file out of order (a TGA file's footer before its developer area), so
  // they can lie before the place as well as after it. The model has no coverage then: what the
  // analysis would have claimed is not known.
  const unreadRanges = [];
  if (failed) {
    for (let i = 0; i < segments.starts.length; i++) {
      if (segments.holders[i] >= 0) continue;
      const start = segments.starts[i];
      const end = Math.min(i + 1 < segments.starts.length ? segments.starts[i + 1] : fileSize,
                           fileSize);
      const parts = place ? [[start, Math.min(end, place.start)], [Math.max(start, place.end), end]]
        : [[start, end]];
      for (const [from, to] of parts) if (from < to) unreadRanges.push({ start: from, end: to });
    }
  }

  // n and N step through gaps and overlaps in file order; on a failure, through the place and the
  // bytes not read.
  const stops = (failed
    ? unreadRanges.concat(place ? [{ start: place.start, end: place.end, place: true }] : [])
    : gapRanges.concat(overlapRanges)).sort((a, b) => a.start - b.start);
  function rangeHolding(list, offset) {
    let low = 0, high = list.length - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      if (list[middle].end <= offset) low = middle + 1;
      else if (list[middle].start > offset) high = middle - 1;
      else return list[middle];
    }
    return null;
  }

  // ---------------------------------------------------------------------------------------
  // What the rules of zda-dump --check find, as its --json lists them (none when the analysis
  // failed): each marks the cells of its bytes, or of its one byte when its size is 0, unless it
  // names no place in the file.

  const LEVEL_FIELD = 14;
  const findings = (model.warnings || []).map((found, index) => {
    const offset = typeof found.offset === 'number' ? found.offset : null;
    const size = found.size || 0;
    const placed = offset !== null && offset < fileSize;
    return {
      index, id: found.id, severity: found.severity, text: found.text, offset, size, placed,
      start: placed ? offset : -1,
      end: placed ? Math.min(offset + Math.max(size, 1), fileSize) : -1,
    };
  });
  // w and W step through those with a place, in file order.
  const placedFindings = findings.filter((found) => found.placed)
    .sort((a, b) => a.start - b.start || a.index - b.index);
  // The marked cells as ranges that neither overlap nor touch, for the binary search.
  const findingRanges = [];
  for (const found of placedFindings) {
    const last = findingRanges[findingRanges.length - 1];
    if (last && found.start <= last.end) last.end = Math.max(last.end, found.end);
    else findingRanges.push({ start: found.start, end: found.end });
  }

  // The fields each finding starts in, as the tree of zda-dump marks them: the items at level 14
  // whose bytes (the one byte at their offset when their size is 0) hold the finding's offset.
  const findingsOfItem = new Map();
  const fieldsOfFinding = findings.map(() => []);
  (function markFields() {
    const located = findings.filter((found) => found.offset !== null)
      .sort((a, b) => a.offset - b.offset || a.index - b.index);
    if (located.length === 0) return;
    for (const item of items) {
      if (item.level !== LEVEL_FIELD || item.offset === undefined || item.size === undefined) {
        continue;
      }
      const end = item.offset + Math.max(item.size, 1);
      let low = 0, high = located.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (located[middle].offset < item.offset) low = middle + 1;
        else high = middle;
      }
      for (let at = low; at < located.length && located[at].offset < end; at++) {
        if (!findingsOfItem.has(item.id)) findingsOfItem.set(item.id, []);
        findingsOfItem.get(item.id).push(located[at].index);
        fieldsOfFinding[located[at].index].push(item.id);
      }
    }
  })();
  const findingLine = (found) => found.severity + ': ' + found.id + ': ' + found.text;

  // ---------------------------------------------------------------------------------------
  // The selection: an item, or a range of bytes no item holds; the hex cursor; the hover.

  const state = {
    item: -1,          // the selected item, -1 for none
    range: null,       // the highlighted bytes {start, end}, or null
    place: false,      // whether the selection is where a failed analysis stopped
    finding: -1,       // the selected finding of the checks, -1 for none
    cursor: 0,         // the byte the hex cursor stands on
    hover: null,       // the range under the pointer
    hoverItem: -1,
    expanded: new Uint8Array(items.length),
    filter: '',
    visible: [],       // the items the tree shows, in order
    visibleIndex: new Int32Array(items.length), // where each item is in visible, -1 if not
  };
  for (const item of items) if (item.depth < 2) state.expanded[item.id] = 1;

  function ancestorsOf(id) {
    const chain = [];
    for (let at = items[id].parent; at >= 0; at = items[at].parent) chain.push(at);
    return chain;
  }

  function parentRanges() {
    if (state.item < 0) return [];
    return ancestorsOf(state.item).map((id) => items[id]).filter((item) => item.ranged)
      .map((item) => ({ start: item.offset, end: item.end }));
  }

  function itemRange(item) {
    return item.ranged ? { start: item.offset, end: item.end } : null;
  }

  function setHash(hash) {
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }

  // Selects an item; the cursor goes to its first byte unless a byte inside it was chosen.
  function selectItem(id, options) {
    const opts = options || {};
    state.item = id;
    state.place = false;
    state.finding = -1;
    const item = id >= 0 ? items[id] : null;
    state.range = item ? itemRange(item) : null;
    if (item && opts.cursor === undefined && item.offset !== undefined && item.offset < fileSize) {
      state.cursor = item.offset;
    }
    if (opts.cursor !== undefined) state.cursor = opts.cursor;
    if (item) revealItem(id);
    if (!opts.keepHash) setHash(opts.cursor !== undefined ? '#' + hex(opts.cursor) : '#item-' + id);
    showInHex(opts);
    refresh();
  }

  // Puts the cursor on a byte and selects what holds it: the innermost item, else the gap.
  function selectByte(offset, options) {
    const opts = options || {};
    const at = Math.max(0, Math.min(offset, Math.max(cellCount - 1, 0)));
    const holder = at < fileSize ? holderOf(at) : -1;
    if (holder >= 0) {
      selectItem(holder, {
        cursor: at, keepHash: opts.keepHash, scrollHex: opts.scrollHex, whole: opts.whole,
      });
      return;
    }
    if (inPlace(at)) {
      selectPlace({ cursor: at, keepHash: opts.keepHash, scrollHex: opts.scrollHex });
      return;
    }
    state.item = -1;
    state.place = false;
    state.finding = -1;
    state.cursor = at;
    const gap = rangeHolding(gapRanges, at) || rangeHolding(unreadRanges, at);
    state.range = gap ? { start: gap.start, end: gap.end } : { start: at, end: at + 1 };
    if (!opts.keepHash) setHash('#' + hex(at));
    showInHex(opts);
    refresh();
  }

  // Selects where a failed analysis stopped: the whole place brought into view, or with a cursor
  // (a byte of the place clicked) that byte.
  function selectPlace(options) {
    const opts = options || {};
    state.item = -1;
    state.place = true;
    state.finding = -1;
    state.range = { start: place.start, end: place.end };
    state.cursor = opts.cursor !== undefined ? opts.cursor : place.start;
    if (!opts.keepHash) setHash(opts.cursor !== undefined ? '#' + hex(opts.cursor) : '#failure');
    showInHex({ whole: opts.cursor === undefined, scrollHex: opts.scrollHex });
    refresh();
  }

  // Selects a finding of the checks: its bytes, brought into view whole, and the first field it
  // starts in shown in the tree. A finding with no place in the file selects no bytes.
  function selectFinding(index, options) {
    const opts = options || {};
    const found = findings[index];
    state.item = -1;
    state.place = false;
    state.finding = index;
    state.range = found.placed ? { start: found.start, end: found.end } : null;
    if (found.placed) state.cursor = found.start;
    if (fieldsOfFinding[index].length) revealItem(fieldsOfFinding[index][0]);
    if (!opts.keepHash) setHash('#warning-' + index);
    if (found.placed) showInHex({ whole: true });
    refresh();
  }

  // Scrolls the hex view to the cursor, or with whole: true to the whole of the selected range
  // (n and N, the list of gaps), as much of it as the view holds.
  function showInHex(opts) {
    if (opts.scrollHex === false) return;
    const range = state.range;
    if (opts.whole && range && range.start < cellCount) {
      hexView.showRange(Math.floor(range.start / 16),
                        Math.floor((Math.min(range.end, cellCount) - 1) / 16));
    } else {
      hexView.show(Math.floor(state.cursor / 16));
    }
  }

  // ---------------------------------------------------------------------------------------
  // A list that draws only the rows in sight. Past MAX_SCROLL px the scroll position is scaled:
  // the scroll bar then stands for the fraction of the rows above the view.

  function VirtualList(scroller, makeRow, drawRow, afterDraw) {
    const rowsBox = scroller.querySelector('.rows');
    const spacer = scroller.querySelector('.spacer');
    const pool = [];
    let count = 0;
    let top = 0;          // the row at the top of the view, fractional
    let setScroll = -1;   // the scroll position last set here, whose event changes nothing

    const viewRows = () => Math.max(1, scroller.clientHeight / ROW);
    const maxTop = () => Math.max(0, count - viewRows());
    const scrollRange = () => Math.max(0, spacer.offsetHeight + rowsBox.offsetHeight -
                                          scroller.clientHeight);

    function layout() {
      const height = Math.min(count * ROW, MAX_SCROLL);
      spacer.style.height = Math.max(0, height - scroller.clientHeight) + 'px';
    }

    function topFromScroll() {
      const range = scrollRange();
      if (count * ROW <= MAX_SCROLL || range === 0) return scroller.scrollTop / ROW;
      return scroller.scrollTop / range * maxTop();
    }

    function scrollToTop(row) {
      top = Math.max(0, Math.min(row, maxTop()));
      const range = scrollRange();
      scroller.scrollTop = count * ROW <= MAX_SCROLL || maxTop() === 0
        ? top * ROW : top / maxTop() * range;
      // Scaled, the position is coarser than a row: the row asked for stays.
      setScroll = scroller.scrollTop;
      draw();
    }

    function draw() {
      const first = Math.floor(top);
      const shown = Math.ceil(viewRows()) + 1;
      while (pool.length < shown) {
        const row = makeRow();
        row.classList.add('row');
        rowsBox.appendChild(row);
        pool.push(row);
      }
      for (let i = 0; i < pool.length; i++) {
        const row = pool[i];
        const index = first + i;
        if (i >= shown || index >= count) {
          row.style.display = 'none';
          continue;
        }
        row.style.display = '';
        row.style.top = ((index - top) * ROW) + 'px';
        drawRow(row, index);
      }
      if (afterDraw) afterDraw(first, Math.min(first + shown, count));
    }

    // Brings rows wholly into view, leaving the view where it is when they are in it already;
    // rows far away come to the middle of the view. Rows more than a view can hold start at its
    // top.
    function showRange(first, last) {
      const view = Math.floor(viewRows());
      const rows = last - first + 1;
      if (rows > view) {
        if (top !== first) scrollToTop(first);
      } else if (first < top - view || last + 1 > top + 2 * view) {
        scrollToTop(first - Math.floor((view - rows) / 2));
      } else if (first < top) {
        scrollToTop(first);
      } else if (last + 1 > top + view) {
        scrollToTop(last + 1 - view);
      }
    }

    scroller.addEventListener('scroll', () => {
      if (Math.abs(scroller.scrollTop - setScroll) < 1) return;
      setScroll = -1;
      top = topFromScroll();
      draw();
      drawStripMarks();
    }, { passive: true });
    new ResizeObserver(() => { layout(); scrollToTop(top); }).observe(scroller);

    return {
      setCount(n) { count = n; layout(); scrollToTop(top); },
      show(row) { showRange(row, row); },
      showRange,
      top: () => top,
      viewRows,
      draw,
      scrollToTop,
    };
  }

  // ---------------------------------------------------------------------------------------
  // The tree.

  const treeBox = $('tree');

  function computeVisible() {
    const visible = [];
    if (state.filter) {
      const wanted = new Uint8Array(items.length);
      for (const item of items) {
        if (!matches(item)) continue;
        for (let at = item.id; at >= 0 && !wanted[at]; at = items[at].parent) wanted[at] = 1;
      }
      for (let i = 0; i < items.length; i++) if (wanted[i]) visible.push(i);
    } else {
      for (let i = 0; i < items.length;) {
        visible.push(i);
        i = state.expanded[i] ? i + 1 : items[i].next;
      }
    }
    state.visible = visible;
    state.visibleIndex.fill(-1);
    for (let index = 0; index < visible.length; index++) state.visibleIndex[visible[index]] = index;
  }
  const visibleAt = (id) => (id >= 0 ? state.visibleIndex[id] : -1);

  function makeTreeRow() {
    const row = document.createElement('div');
    row.setAttribute('role', 'treeitem');
    for (const part of ['twisty', 'name', 'value', 'badge', 'where']) {
      const span = document.createElement('span');
      span.className = part;
      row.appendChild(span);
    }
    return row;
  }

  function drawTreeRow(row, index) {
    if (index >= state.visible.length) {
      drawStopRow(row);
      return;
    }
    const item = items[state.visible[index]];
    const [twisty, name, value, badge, where] = row.children;
    row.classList.remove('stop');
    row.dataset.item = item.id;
    row.style.paddingLeft = (6 + item.depth * 14) + 'px';
    const open = state.filter || state.expanded[item.id];
    twisty.textContent = item.hasChildren ? (open ? '▾' : '▸') : '';
    name.textContent = item.name;
    value.textContent = valueLine(item);
    where.textContent = item.offset !== undefined ? hex(item.offset) : '';
    drawBadge(badge, findingsOfItem.get(item.id));
    row.title = item.texts.map((text) => text.text).join('\n');
    row.setAttribute('aria-selected', item.id === state.item ? 'true' : 'false');
    if (item.hasChildren) row.setAttribute('aria-expanded', open ? 'true' : 'false');
    else row.removeAttribute('aria-expanded');
    row.classList.toggle('selected', item.id === state.item);
    row.classList.toggle('parent', (state.item >= 0 && isAncestor(item.id, state.item)) ||
                         (state.finding >= 0 && fieldsOfFinding[state.finding].includes(item.id)));
    row.classList.toggle('hover', item.id === state.hoverItem);
  }

  // The mark of a field that findings of the checks start in: the heavier severity, how many, and
  // each in full on hover. A click on it selects the first.
  function drawBadge(badge, marks) {
    if (!marks) {
      badge.textContent = '';
      badge.className = 'badge';
      badge.removeAttribute('title');
      badge.removeAttribute('data-finding');
      return;
    }
    const severity = marks.some((at) => findings[at].severity === 'warn') ? 'warn' : 'info';
    badge.textContent = severity + (marks.length > 1 ? ' ×' + marks.length : '');
    badge.className = 'badge ' + severity;
    badge.title = marks.map((at) => findingLine(findings[at])).join('\n');
    badge.dataset.finding = marks[0];
  }

  // The last row of a failure's tree: the items above it are those read before the failure.
  function drawStopRow(row) {
    const [twisty, name, value, badge, where] = row.children;
    row.removeAttribute('data-item');
    row.classList.add('stop');
    row.classList.remove('selected', 'parent', 'hover');
    row.style.paddingLeft = '6px';
    twisty.textContent = '■';
    name.textContent = L.stoppedHere;
    value.textContent = items.length ? L.stoppedDetail : '';
    where.textContent = place ? hex(place.offset) : '';
    drawBadge(badge, null);
    row.title = items.length ? L.stoppedHere + ': ' + L.stoppedDetail : L.stoppedHere;
    row.setAttribute('aria-selected', state.place ? 'true' : 'false');
    row.removeAttribute('aria-expanded');
  }

  function isAncestor(candidate, id) {
    return candidate < id && items[candidate].next > id;
  }

  const treeView = VirtualList(treeBox, makeTreeRow, drawTreeRow);

  function rebuildTree() {
    computeVisible();
    treeView.setCount(state.visible.length + (failed ? 1 : 0));
  }

  // Opens the item's ancestors so that the tree shows it, and scrolls to it.
  function revealItem(id) {
    let changed = false;
    if (!state.filter) {
      for (const at of ancestorsOf(id)) {
        if (!state.expanded[at]) { state.expanded[at] = 1; changed = true; }
      }
    }
    if (changed) rebuildTree();
    const index = visibleAt(id);
    if (index >= 0) treeView.show(index);
  }

  function toggle(id, open) {
    if (!items[id].hasChildren || state.filter) return;
    state.expanded[id] = open ? 1 : 0;
    rebuildTree();
    refresh();
  }

  treeBox.addEventListener('click', (event) => {
    const row = event.target.closest('.row');
    if (!row) return;
    if (row.dataset.item === undefined) {
      if (place) selectPlace();
    } else if (event.target.dataset.finding !== undefined) {
      selectFinding(Number(event.target.dataset.finding));
    } else {
      const id = Number(row.dataset.item);
      if (event.target.classList.contains('twisty')) toggle(id, !state.expanded[id]);
      else selectItem(id);
    }
    treeBox.focus({ preventScroll: true });
  });
  treeBox.addEventListener('dblclick', (event) => {
    const row = event.target.closest('.row');
    if (row && row.dataset.item !== undefined && !event.target.classList.contains('twisty')) {
      const id = Number(row.dataset.item);
      toggle(id, !state.expanded[id]);
    }
  });
  treeBox.addEventListener('mouseover', (event) => {
    const row = event.target.closest('.row');
    setHover(row && row.dataset.item !== undefined ? Number(row.dataset.item) : -1);
  });
  treeBox.addEventListener('mouseleave', () => setHover(-1));

  function treeKey(event) {
    const list = state.visible;
    if (list.length === 0) return false;
    const at = visibleAt(state.item);
    const item = at >= 0 ? items[list[at]] : null;
    const go = (index) => selectItem(list[Math.max(0, Math.min(index, list.length - 1))]);
    const page = Math.max(1, Math.floor(treeView.viewRows()) - 1);
    switch (event.key) {
      case 'ArrowDown': go(at + 1); return true;
      case 'ArrowUp': go(Math.max(at - 1, 0)); return true;
      case 'PageDown': go(at + page); return true;
      case 'PageUp': go(Math.max(at - page, 0)); return true;
      case 'Home': go(0); return true;
      case 'End': go(list.length - 1); return true;
      case 'ArrowRight':
        if (!item) { go(0); return true; }
        if (item.hasChildren && !state.expanded[item.id] && !state.filter) toggle(item.id, true);
        else if (item.hasChildren) go(at + 1);
        return true;
      case 'ArrowLeft':
        if (!item) { go(0); return true; }
        if (item.hasChildren && state.expanded[item.id] && !state.filter) toggle(item.id, false);
        else if (item.parent >= 0) selectItem(item.parent);
        return true;
      case 'Enter':
        if (item) toggle(item.id, !state.expanded[item.id]);
        return true;
      default: return false;
    }
  }

  // ---------------------------------------------------------------------------------------
  // The hex view.

  const hexBox = $('hex');
  const rowCount = Math.ceil(cellCount / 16);

  (function drawHexHead() {
    const head = $('hex-head');
    const offset = document.createElement('span');
    offset.className = 'offset';
    offset.textContent = L.offset;
    const bytes = document.createElement('span');
    bytes.className = 'bytes';
    for (let i = 0; i < 16; i++) {
      const cell = document.createElement('span');
      cell.className = 'head-b';
      cell.textContent = i.toString(16).toUpperCase().padStart(2, '0');
      bytes.appendChild(cell);
    }
    head.append(offset, bytes);
  })();

  function makeHexRow() {
    const row = document.createElement('div');
    row.className = 'hex-row';
    const offset = document.createElement('span');
    offset.className = 'offset';
    const bytes = document.createElement('span');
    bytes.className = 'bytes';
    const chars = document.createElement('span');
    chars.className = 'chars';
    for (let i = 0; i < 16; i++) {
      bytes.appendChild(document.createElement('span'));
      chars.appendChild(document.createElement('span'));
    }
    row.append(offset, bytes, chars);
    return row;
  }

  const inRanges = (ranges, offset) => ranges.some((r) => offset >= r.start && offset < r.end);

  function drawHexRow(row, index) {
    const base = index * 16;
    const [offsetCell, bytesBox, charsBox] = row.children;
    offsetCell.textContent = base.toString(16).toUpperCase().padStart(8, '0');
    const parents = parentRanges();
    let segment = segmentIndex(base);
    for (let i = 0; i < 16; i++) {
      const offset = base + i;
      const byteCell = bytesBox.children[i];
      const charCell = charsBox.children[i];
      if (offset >= fileSize) {
        if (offset < cellCount) {
          drawFileEnd(byteCell, charCell);
          continue;
        }
        byteCell.className = charCell.className = '';
        byteCell.textContent = charCell.textContent = '';
        byteCell.removeAttribute('data-o');
        continue;
      }
      while (segment + 1 < segments.starts.length && segments.starts[segment + 1] <= offset) {
        segment++;
      }
      const holder = segments.holders[segment];
      const value = byteAt(offset);
      let classes = 'b';
      if (holder < 0 && rangeHolding(gapRanges, offset)) classes += ' gap';
      else if (holder < 0 && unreadRanges.length && rangeHolding(unreadRanges, offset)) {
        classes += ' unread';
      } else classes += (segment & 1) ? ' band-b' : ' band-a';
      if (inPlace(offset)) classes += ' place';
      if (findingRanges.length && rangeHolding(findingRanges, offset)) classes += ' warned';
      if (overlapRanges.length && rangeHolding(overlapRanges, offset)) classes += ' overlap';
      if (value < 0) classes += ' none';
      if (state.range && offset >= state.range.start && offset < state.range.end) {
        classes += ' selected';
      } else if (inRanges(parents, offset)) {
        classes += ' parent';
      }
      if (state.hover && offset >= state.hover.start && offset < state.hover.end) {
        classes += ' hover';
      }
      if (offset === state.cursor) classes += ' cursor';
      byteCell.className = classes;
      charCell.className = classes.replace(/^b/, 'c');
      byteCell.dataset.o = offset;
      charCell.dataset.o = offset;
      if (value >= 0) {
        byteCell.textContent = value.toString(16).toUpperCase().padStart(2, '0');
        charCell.textContent = value >= 0x20 && value < 0x7f ? String.fromCharCode(value) : '.';
        byteCell.removeAttribute('title');
      } else {
        byteCell.textContent = '··';
        charCell.textContent = ' ';
        byteCell.title = L.notEmbedded;
      }
    }
  }

  // The cell after the last byte, where the place of a failure needed more of the file.
  function drawFileEnd(byteCell, charCell) {
    let classes = 'b end place';
    if (state.range && fileSize >= state.range.start && fileSize < state.range.end) {
      classes += ' selected';
    }
    if (state.cursor === fileSize) classes += ' cursor';
    byteCell.className = classes;
    charCell.className = classes.replace(/^b/, 'c');
    byteCell.textContent = 'EOF';
    charCell.textContent = '';
    byteCell.title = L.fileEnd;
    byteCell.dataset.o = fileSize;
    charCell.dataset.o = fileSize;
  }

  // The note on the bytes the page does not carry stands out while some of them are in sight.
  const hexNote = $('hex-note');
  function markHexNote(firstRow, endRow) {
    if (carried.all) return;
    const start = firstRow * 16, end = Math.min(endRow * 16, fileSize);
    const w = windowIndex(start);
    hexNote.classList.toggle('active', start < end && (w < 0 || windows[w].end < end));
  }

  const hexView = VirtualList(hexBox, makeHexRow, drawHexRow, markHexNote);

  function byteFromEvent(event) {
    const cell = event.target.closest('[data-o]');
    return cell ? Number(cell.dataset.o) : -1;
  }
  hexBox.addEventListener('mousedown', (event) => {
    const offset = byteFromEvent(event);
    if (offset >= 0) {
      selectByte(offset, { scrollHex: false });
      event.preventDefault();
      hexBox.focus({ preventScroll: true });
    }
  });
  hexBox.addEventListener('mouseover', (event) => {
    const offset = byteFromEvent(event);
    if (offset < 0) return;
    const holder = offset < fileSize ? holderOf(offset) : -1;
    if (holder >= 0) setHover(holder);
    else {
      const gap = rangeHolding(gapRanges, offset) || (inPlace(offset) ? place : null) ||
        rangeHolding(unreadRanges, offset);
      setHover(-1, gap ? { start: gap.start, end: gap.end } : null);
    }
  });
  hexBox.addEventListener('mouseleave', () => setHover(-1));

  function hexKey(event) {
    const page = Math.max(1, Math.floor(hexView.viewRows()) - 1) * 16;
    const steps = {
      ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16, PageUp: -page, PageDown: page,
    };
    if (event.key === 'Home' || event.key === 'End') {
      selectByte(event.key === 'Home' ? 0 : fileSize - 1);
      return true;
    }
    const step = steps[event.key];
    if (step === undefined || fileSize === 0) return false;
    selectByte(Math.max(0, Math.min(state.cursor + step, cellCount - 1)));
    return true;
  }

  // ---------------------------------------------------------------------------------------
  // Hover, shared by both views.

  let hoverFrame = 0;
  function setHover(id, range) {
    const newRange = id >= 0 ? itemRange(items[id]) : (range || null);
    if (id === state.hoverItem && JSON.stringify(newRange) === JSON.stringify(state.hover)) return;
    state.hoverItem = id;
    state.hover = newRange;
    if (!hoverFrame) {
      hoverFrame = requestAnimationFrame(() => { hoverFrame = 0; treeView.draw(); hexView.draw(); });
    }
  }

  // ---------------------------------------------------------------------------------------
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

  // A failure: the bytes not read hatched on the upper lane; the place on the middle lane, at
  // least 3 px wide (at the right edge when it is the end of the file), with lines across both
  // lanes at its ends.
  function drawFailure(context, width, ratio, lane) {
    const x = (offset) => offset / stripEnd * width;
    const [top, bottom] = lane('items');
    context.fillStyle = unreadPattern(context, ratio);
    for (const range of unreadRanges) {
      const x0 = x(range.start), x1 = Math.max(x(range.end), x0 + 2);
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
         unreadRanges.length && swatch('unread', '', failureLabel.unread)].filter(Boolean)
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

  // ---------------------------------------------------------------------------------------
  // The side pane: the selection, the gaps and overlaps, the report.

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  function drawInfo() {
    const info = $('info');
    info.replaceChildren();
    const range = state.range;
    info.dataset.item = state.item;
    info.dataset.start = range ? range.start : '';
    info.dataset.end = range ? range.end : '';
    info.dataset.finding = state.finding;
    document.body.dataset.cursor = state.cursor;
    if (state.finding >= 0) {
      drawFindingInfo(info);
      return;
    }
    if (state.item < 0) {
      if (!range) return;
      if (state.place) {
        drawPlaceInfo(info);
        return;
      }
      info.append(element('h2', rangeHolding(unreadRanges, range.start) ? L.unread : L.gap));
      info.append(rangeTable(range.start, range.end - range.start));
      return;
    }
    const item = items[state.item];
    const path = element('div', undefined, 'path');
    for (const id of ancestorsOf(item.id).reverse()) {
      const link = element('a', items[id].name);
      link.addEventListener('click', () => selectItem(id));
      path.append(link, ' › ');
    }
    info.append(path, element('h2', item.name));
    const table = item.offset !== undefined
      ? rangeTable(item.offset, item.size) : element('table');
    const addRow = (label, text) => {
      const row = table.insertRow();
      row.append(element('th', label), element('td', text));
    };
    addRow(L.level, String(item.level));
    if (item.value) addRow(L.value, valueText(item.value, 0));
    info.append(table);
    for (const text of item.texts) {
      const box = element('div', undefined, 'text');
      box.append(element('span', text.kind === 'description' ? L.description : L.detail, 'kind'),
                 text.text);
      info.append(box);
    }
    for (const at of findingsOfItem.get(item.id) || NONE) {
      const found = findings[at];
      const box = element('div', undefined, 'text finding ' + found.severity);
      const link = element('a', found.severity + ': ' + found.id);
      link.addEventListener('click', () => selectFinding(at));
      const kind = element('span', undefined, 'kind');
      kind.append(link);
      box.append(kind, found.text);
      info.append(box);
    }
  }

  // A finding of the checks: its id and severity, its bytes, the fields it starts in (those the
  // tree marks), and its words.
  function drawFindingInfo(info) {
    const found = findings[state.finding];
    const fields = fieldsOfFinding[found.index];
    if (fields.length) {
      const path = element('div', L.fields + ': ', 'path');
      fields.forEach((id, at) => {
        const link = element('a', items[id].name);
        link.addEventListener('click', () => selectItem(id));
        path.append(...(at ? [', ', link] : [link]));
      });
      info.append(path);
    }
    info.append(element('h2', found.id));
    const table = found.offset !== null ? rangeTable(found.offset, found.size) : element('table');
    const addRow = (label, text) => {
      const row = table.insertRow();
      row.append(element('th', label), element('td', text));
    };
    if (found.offset === null) addRow(L.offset, L.noPlace);
    addRow(L.severity, found.severity);
    info.append(table);
    const box = element('div', undefined, 'text finding ' + found.severity);
    box.append(element('span', L.finding, 'kind'), found.text);
    info.append(box);
  }

  // Where a failed analysis stopped: the place as the reason names it (its end may lie past the
  // end of the file), the structure and field, and the reason in words.
  function drawPlaceInfo(info) {
    info.append(element('h2', L.place));
    const table = rangeTable(place.offset, place.size);
    const addRow = (label, text) => {
      const row = table.insertRow();
      row.append(element('th', label), element('td', text));
    };
    if (diagnosis.structure) addRow(L.structure, diagnosis.structure);
    if (diagnosis.field) addRow(L.field, diagnosis.field);
    info.append(table);
    const box = element('div', undefined, 'text');
    box.append(element('span', L.reason, 'kind'), diagnosis.text);
    info.append(box);
  }

  function rangeTable(offset, size) {
    const table = element('table');
    const addRow = (label, text) => {
      const row = table.insertRow();
      row.append(element('th', label), element('td', text));
    };
    addRow(L.offset, both(offset));
    if (size !== undefined) {
      addRow(L.size, both(size) + ' ' + L.bytes);
      addRow(L.end, both(offset + size));
    }
    if (windowIndex(offset) < 0 && offset < fileSize) addRow('', L.notEmbedded);
    return table;
  }

  // The gaps, overlaps and claims past the end: one list with a heading per kind, drawn like the
  // views (a file can have thousands of gaps).
  const gapEntries = [];
  const gapEntryOf = new Map();
  (function collectGapEntries() {
    const section = (title, ranges, describe) => {
      gapEntries.push({ kind: 'head', text: title });
      if (ranges.length === 0) gapEntries.push({ kind: 'empty', text: L.none });
      for (const range of ranges) {
        if (!gapEntryOf.has(range.start)) gapEntryOf.set(range.start, gapEntries.length);
        gapEntries.push({
          kind: 'entry', start: range.start,
          text: hex(range.start) + '–' + hex(range.end) + ' (' + (range.end - range.start) +
                ' ' + L.bytes + ')',
          who: describe ? describe(range) : '',
        });
      }
    };
    if (failed) {
      gapEntries.push({ kind: 'head', text: L.place });
      if (place) {
        gapEntryOf.set(place.start, gapEntries.length);
        gapEntries.push({
          kind: 'entry', start: place.start, place: true,
          text: place.size ? hex(place.offset) + '–' + hex(place.offset + place.size) + ' (' +
                place.size + ' ' + L.bytes + ')' : hex(place.offset),
          who: [diagnosis.structure, diagnosis.field].filter(Boolean).join(' › '),
        });
      } else {
        gapEntries.push({ kind: 'empty', text: L.noPlace });
      }
      section(L.unreadBytes, unreadRanges);
      return;
    }
    section(L.uncovered, gapRanges);
    section(L.overlapping, overlapRanges,
            (range) => L.overlap + ' ' + claimants(range.range.items || []));
    section(L.beyondEnd, beyondRanges);
  })();

  // The first few of the items that claim an overlap: tens of thousands can claim one.
  function claimants(list) {
    const SHOWN = 8;
    const names = list.slice(0, SHOWN).map((item) => item.name).join(', ');
    return list.length > SHOWN ? names + ', … ' + L.andMore(list.length - SHOWN) : names;
  }

  function makeGapRow() {
    const row = document.createElement('div');
    row.append(element('span'), element('span', undefined, 'who'));
    return row;
  }

  function drawGapRow(row, index) {
    const entry = gapEntries[index];
    row.className = 'row ' + entry.kind;
    row.children[0].textContent = entry.text;
    row.children[1].textContent = entry.who ? ' ' + entry.who : '';
    if (entry.kind === 'entry') row.dataset.start = entry.start;
    else row.removeAttribute('data-start');
    if (entry.place) row.dataset.place = 'true';
    else row.removeAttribute('data-place');
    row.classList.toggle('current', entry.kind === 'entry' && state.item < 0 && !!state.range &&
                         state.range.start === entry.start);
  }

  const gapBox = $('gaps');
  gapBox.style.height = Math.min(gapEntries.length, 16) * ROW + 'px';
  const gapList = VirtualList(gapBox, makeGapRow, drawGapRow);
  gapBox.addEventListener('click', (event) => {
    const row = event.target.closest('.row');
    if (row && row.dataset.place) {
      selectPlace();
    } else if (row && row.dataset.start !== undefined && Number(row.dataset.start) < fileSize) {
      selectByte(Number(row.dataset.start), { whole: true });
    }
  });

  // The entry of the selected gap in sight, in its list and in the side pane around the list.
  function markCurrentGap() {
    const current = state.item < 0 && state.range && gapEntryOf.has(state.range.start);
    if (current) gapList.show(gapEntryOf.get(state.range.start));
    gapList.draw();
    keepInSide(current && gapBox.querySelector('.row.current'));
  }

  // Scrolls the side pane just enough to show a row of one of its lists.
  function keepInSide(row) {
    if (!row) return;
    const side = $('side');
    const box = side.getBoundingClientRect(), at = row.getBoundingClientRect();
    if (at.bottom > box.bottom) side.scrollTop += at.bottom - box.bottom;
    else if (at.top < box.top) side.scrollTop -= box.top - at.top;
  }

  function stepGap(forward) {
    if (stops.length === 0) return;
    const from = state.cursor;
    let target = forward ? stops.find((stop) => stop.start > from)
      : [...stops].reverse().find((stop) => stop.start < from);
    if (!target) target = forward ? stops[0] : stops[stops.length - 1];
    if (target.place) selectPlace();
    else if (target.start < fileSize) selectByte(target.start, { whole: true });
  }

  // The findings of the checks, one row each in the order of --json (by offset, those without
  // one first): severity, offset, id and words, drawn like the views (a file can have thousands of
  // gaps, each a finding).
  function makeCheckRow() {
    const row = document.createElement('div');
    row.append(element('span', undefined, 'severity'), element('span', undefined, 'at'),
               element('span', undefined, 'id'), element('span', undefined, 'who'));
    return row;
  }

  function drawCheckRow(row, index) {
    const found = findings[index];
    const [severity, at, id, text] = row.children;
    row.className = 'row entry ' + found.severity;
    row.dataset.finding = index;
    severity.textContent = found.severity;
    at.textContent = found.offset !== null ? hex(found.offset) : '—';
    id.textContent = found.id;
    text.textContent = found.text;
    row.title = findingLine(found);
    row.classList.toggle('current', state.finding === index);
  }

  const checkBox = $('checks');
  checkBox.style.height = Math.min(findings.length, 10) * ROW + 'px';
  const checkList = VirtualList(checkBox, makeCheckRow, drawCheckRow);
  checkBox.addEventListener('click', (event) => {
    const row = event.target.closest('.row');
    if (row && row.dataset.finding !== undefined) selectFinding(Number(row.dataset.finding));
  });

  function markCurrentFinding() {
    if (state.finding >= 0) checkList.show(state.finding);
    checkList.draw();
    if (state.finding >= 0) keepInSide(checkBox.querySelector('.row.current'));
  }

  // w and W: the next or previous finding with a place; from a finding, the next in the panel's
  // order, else the first at or after the cursor (the last before it).
  function stepFinding(forward) {
    const list = placedFindings;
    if (list.length === 0) return;
    const current = state.finding >= 0 ? list.indexOf(findings[state.finding]) : -1;
    let at;
    if (state.finding >= 0 && current < 0) {
      at = forward ? 0 : list.length - 1;  // those without a place come first in the panel
    } else if (current >= 0) {
      at = (current + (forward ? 1 : list.length - 1)) % list.length;
    } else if (forward) {
      at = list.findIndex((found) => found.start >= state.cursor);
      if (at < 0) at = 0;
    } else {
      at = list.length - 1;
      while (at >= 0 && list[at].start >= state.cursor) at--;
      if (at < 0) at = list.length - 1;
    }
    selectFinding(list[at].index);
  }

  // ---------------------------------------------------------------------------------------
  // Go to, filter, copy, status.

  const gotoBox = $('goto');
  const filterBox = $('filter');
  let statusTimer = 0;
  function status(text, error) {
    const box = $('status');
    box.textContent = text;
    box.classList.toggle('error', !!error);
    clearTimeout(statusTimer);
    statusTimer = setTimeout(() => { box.textContent = ''; }, 4000);
  }

  // 0x1A and 1Ah are hexadecimal, digits alone decimal, anything with a-f hexadecimal.
  function parseOffset(text) {
    const t = text.trim().toLowerCase().replace(/_/g, '');
    let match;
    if ((match = /^(?:0x|\$|#)([0-9a-f]+)$/.exec(t)) || (match = /^([0-9a-f]+)h$/.exec(t))) {
      return parseInt(match[1], 16);
    }
    if (/^[0-9]+$/.test(t)) return parseInt(t, 10);
    if (/^[0-9a-f]+$/.test(t)) return parseInt(t, 16);
    return NaN;
  }

  gotoBox.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      const offset = parseOffset(gotoBox.value);
      if (!(offset >= 0 && offset < fileSize)) { status(L.badOffset, true); return; }
      selectByte(offset);
      hexBox.focus({ preventScroll: true });
    } else if (event.key === 'Escape') {
      hexBox.focus({ preventScroll: true });
    }
  });

  filterBox.addEventListener('input', () => {
    state.filter = filterBox.value.trim().toLowerCase();
    rebuildTree();
    if (state.filter) {
      let count = 0;
      for (const item of items) if (matches(item)) count++;
      status(count + ' ' + L.matches);
    }
    const index = visibleAt(state.item);
    if (index >= 0) treeView.show(index);
    refresh();
  });
  filterBox.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      filterBox.value = '';
      filterBox.dispatchEvent(new Event('input'));
      treeBox.focus({ preventScroll: true });
    } else if (event.key === 'Enter' || event.key === 'ArrowDown') {
      // The first match, or the selection when it matches.
      const first = state.visible.find((id) => matches(items[id]));
      if (state.filter && first !== undefined && !(state.item >= 0 && matches(items[state.item]))) {
        selectItem(first);
      }
      treeBox.focus({ preventScroll: true });
      event.preventDefault();
    }
  });

  function copy(text) {
    const done = () => status(L.copied + ' ' + text);
    const fallback = () => {
      const area = element('textarea');
      area.value = text;
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
      done();
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(done, fallback);
    } else {
      fallback();
    }
  }

  // ---------------------------------------------------------------------------------------
  // Keys.

  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target instanceof HTMLInputElement) return;
    let done = false;
    if (treeBox.contains(document.activeElement)) done = treeKey(event);
    else if (hexBox.contains(document.activeElement)) done = hexKey(event);
    else if (event.key.startsWith('Arrow') || event.key.startsWith('Page')) {
      hexBox.focus({ preventScroll: true });
      done = hexKey(event);
    }
    if (!done) {
      done = true;
      switch (event.key) {
        case 'g': gotoBox.focus(); gotoBox.select(); break;
        case '/': filterBox.focus(); filterBox.select(); break;
        case 'f':
          if (!place) done = false;
          else selectPlace();
          break;
        case 'n': stepGap(true); break;
        case 'N': stepGap(false); break;
        case 'w':
        case 'W':
          if (placedFindings.length === 0) done = false;
          else stepFinding(event.key === 'w');
          break;
        case 'c':
          copy(hex(state.place ? place.offset : state.range ? state.range.start : state.cursor));
          break;
        case 'y':
          if (state.item >= 0 && items[state.item].value) {
            copy(valueText(items[state.item].value, 0));
          } else {
            status(L.noValue, true);
          }
          break;
        default: done = false;
      }
    }
    if (done) event.preventDefault();
  });

  // ---------------------------------------------------------------------------------------
  // Drawing and the hash.

  function refresh() {
    treeView.draw();
    hexView.draw();
    drawInfo();
    markCurrentGap();
    markCurrentFinding();
    drawStripMarks();
  }

  // A hash that does not decode (a stray %, a link cut short) is ignored, as an unknown one is.
  function restoreHash() {
    let hash;
    try {
      hash = decodeURIComponent(location.hash.slice(1));
    } catch (error) {
      return false;
    }
    let match;
    if ((match = /^item-(\d+)$/.exec(hash)) && Number(match[1]) < items.length) {
      selectItem(Number(match[1]), { keepHash: true });
      return true;
    }
    if (hash === 'failure' && place) {
      selectPlace({ keepHash: true });
      return true;
    }
    if ((match = /^warning-(\d+)$/.exec(hash)) && Number(match[1]) < findings.length) {
      selectFinding(Number(match[1]), { keepHash: true });
      return true;
    }
    if ((match = /^0x([0-9a-fA-F]+)$/.exec(hash)) && parseInt(match[1], 16) < cellCount) {
      selectByte(parseInt(match[1], 16), { keepHash: true });
      return true;
    }
    return false;
  }
  window.addEventListener('hashchange', restoreHash);

  // The banner of a failure: the plug-in's message, the reason and what to do about it, and a way
  // to the place.
  function showFailure() {
    const banner = $('failure');
    const head = element('p', undefined, 'head');
    head.append(element('strong', L.failed), ' ',
                element('span', diagnosis ? diagnosis.message : model.message, 'message'));
    banner.append(head);
    if (diagnosis && diagnosis.text) banner.append(element('p', diagnosis.text, 'reason'));
    if (diagnosis && diagnosis.hint) {
      const hint = element('p', undefined, 'hint');
      hint.append(element('strong', L.hint), ' ', diagnosis.hint);
      banner.append(hint);
    }
    if (place) {
      const go = element('button', undefined, 'go');
      go.type = 'button';
      go.id = 'failure-place';
      go.append(L.goToPlace + ' ', element('code', both(place.offset)), ' ', element('kbd', 'f'));
      go.addEventListener('click', () => {
        selectPlace();
        hexBox.focus({ preventScroll: true });
      });
      banner.append(go);
    }
    $('side').querySelector('h2[data-label="gaps"]').textContent = L.failureList;
    banner.hidden = false;
  }

  // The checks' panel: its findings, or that none fires. A failed analysis is judged by its
  // failure alone, so its page has no panel.
  function showChecks() {
    if (failed) {
      for (const id of ['checks-head', 'checks-summary', 'checks']) $(id).hidden = true;
      return;
    }
    let warn = 0;
    for (const found of findings) if (found.severity === 'warn') warn++;
    $('checks-summary').textContent = findings.length
      ? L.checksFound(warn, findings.length - warn) : L.noChecks;
    checkBox.hidden = findings.length === 0;
    checkList.setCount(findings.length);
  }

  function start() {
    for (const node of document.querySelectorAll('[data-label]')) {
      node.textContent = L[node.dataset.label];
    }
    $('file-name').textContent = items.length ? items[0].name : model.path;
    const facts = [both(fileSize) + ' ' + L.bytes,
                   items.length + ' ' + (failed ? L.itemsRead : L.items)];
    if (!carried.all) facts.push(L.windows);
    $('file-facts').textContent = facts.join(' · ');
    if (!carried.all) {
      const limit = Math.round(carried.limit / 1048576) + ' MiB';
      const [before, after] = (carried.capped ? L.noteCapped : L.noteWindows)
        .replace('LIMIT', limit).split('COMMAND');
      hexNote.append(before);
      if (after !== undefined) {
        hexNote.append(element('code', 'zda-dump --html --html-bytes all'), after);
      }
      hexNote.hidden = false;
    }
    drawLegend();
    const keys = $('keys');
    const keyList = failed
      ? L.keys.filter(([key]) => key !== 'n N')
        .concat(L.failureKeys.filter(([key]) => place || key !== 'f'))
      : L.keys.concat(placedFindings.length ? L.checkKeys : []);
    for (const [key, what] of keyList) keys.append(element('kbd', key), ' ' + what + '  ');
    if (failed) showFailure();
    if (model.report) $('report').textContent = model.report;
    else $('report-box').hidden = true;
    gapList.setCount(gapEntries.length);
    showChecks();
    rebuildTree();
    hexView.setCount(rowCount);
    // The strip is drawn when its size is first known (its ResizeObserver), once.
    // A failure's page opens where the analysis stopped.
    if (!restoreHash()) {
      if (place) selectPlace({ keepHash: true });
      else if (items.length) selectItem(0, { keepHash: true });
      else refresh();
    }
    treeBox.focus({ preventScroll: true });
    // Ready once the first frame is drawn: the time to it is what a reader waits.
    requestAnimationFrame(() => setTimeout(() => {
      document.body.dataset.readyMs = Math.round(performance.now());
      document.body.dataset.ready = 'true';
    }, 0));
  }
  start();
})();
