'use strict';
// The report of zda-dump --check --report: the counts drawn as bars, and the table of every file,
// sorted and filtered in the page. Only the rows in view exist as elements, so that a report of
// 100,000 files scrolls as one of ten.

// The columns of a file in the model, in the order collection_report.cpp writes them.
const F = {path: 0, verdict: 1, format: 2, version: 3, width: 4, height: 5, depth: 6,
  compression: 7, size: 8, sha256: 9, rules: 10, page: 11, notRecognised: 12};
const VERDICTS = ['ok', 'warn', 'fail'];
const VERDICT_RANK = {ok: 0, warn: 1, fail: 2};
const NONE = '(none)';
const UNKNOWN = '(not read)';
const EXTRA_ROWS = 8;  // drawn above and below the view, so that a fast scroll shows no gap

const model = JSON.parse(document.getElementById('zda-report').textContent);
const files = model.files;
const rowHeight = parseFloat(getComputedStyle(document.documentElement)
  .getPropertyValue('--row')) || 24;

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function formatOf(file) {
  return file[F.format] === null ? UNKNOWN : file[F.format];
}

function countBy(keysOf) {
  const counts = new Map();
  for (const file of files) {
    for (const key of keysOf(file)) counts.set(key, (counts.get(key) || 0) + 1);
  }
  return counts;
}

// ---- the table's columns: a title, how a cell shows, how the column sorts.

function sizeText(file) {
  return file[F.width] === null ? '' : file[F.width] + ' \u00D7 ' + file[F.height];
}

const COLUMNS = [
  {title: 'Verdict', key: (f) => VERDICT_RANK[f[F.verdict]], cell: (f, span) => {
    span.textContent = f[F.verdict];
    span.className = 'verdict-' + f[F.verdict];
  }},
  {title: 'Path', key: (f) => f[F.path], cell: (f, span) => {
    span.textContent = '';
    span.title = f[F.path];
    if (f[F.page] !== null && model.run.pages) {
      const link = element('a', '', f[F.path]);
      link.href = model.run.pages + f[F.page];
      span.append(link);
    } else {
      span.textContent = f[F.path];
    }
  }},
  {title: 'Format', key: (f) => f[F.format] === null ? '' : f[F.format] + ' ' + f[F.version],
    cell: (f, span) => {
      span.textContent = f[F.format] === null
        ? (f[F.notRecognised] ? 'not recognised' : '') : f[F.format] + ' ' + f[F.version];
    }},
  {title: 'Pixels', className: 'num', key: (f) => f[F.width] === null ? -1 : f[F.width] * f[F.height],
    cell: (f, span) => { span.textContent = sizeText(f); }},
  {title: 'Depth', className: 'num', key: (f) => f[F.depth] === null ? -1 : f[F.depth],
    cell: (f, span) => { span.textContent = f[F.depth] === null ? '' : f[F.depth]; }},
  {title: 'Compression', key: (f) => f[F.compression] || '',
    cell: (f, span) => { span.textContent = f[F.compression] || ''; }},
  {title: 'Bytes', className: 'num', key: (f) => f[F.size] === null ? -1 : f[F.size],
    cell: (f, span) => { span.textContent = f[F.size] === null ? '' : f[F.size]; }},
  {title: 'SHA-256', className: 'mono', key: (f) => f[F.sha256] || '',
    cell: (f, span) => { span.textContent = f[F.sha256] || ''; span.title = f[F.sha256] || ''; }},
  {title: 'Reasons', className: 'mono', key: (f) => f[F.rules].join(' '),
    cell: (f, span) => {
      span.textContent = f[F.rules].join(', ');
      span.title = span.textContent;
    }},
];

// ---- state: the order of all files, and the files the filters let through in that order.

const state = {sortColumn: -1, descending: false, order: files.map((_, index) => index), shown: []};

function filterValues() {
  return {
    verdict: document.getElementById('verdict-filter').value,
    rule: document.getElementById('rule-filter').value,
    format: document.getElementById('format-filter').value,
    path: document.getElementById('path-filter').value.toLowerCase(),
  };
}

function passes(file, filter) {
  if (filter.verdict && file[F.verdict] !== filter.verdict) return false;
  if (filter.format && formatOf(file) !== filter.format) return false;
  if (filter.rule === NONE && file[F.rules].length > 0) return false;
  if (filter.rule && filter.rule !== NONE && !file[F.rules].includes(filter.rule)) return false;
  return !filter.path || file[F.path].toLowerCase().includes(filter.path);
}

function applyFilters() {
  const filter = filterValues();
  state.shown = state.order.filter((index) => passes(files[index], filter));
  document.getElementById('shown').textContent =
    state.shown.length.toLocaleString('en') + ' of ' + files.length.toLocaleString('en') + ' files';
  const rows = document.getElementById('rows');
  rows.style.height = (state.shown.length * rowHeight) + 'px';
  document.getElementById('scroller').scrollTop = 0;
  drawRows(true);
}

function sortBy(column) {
  state.descending = state.sortColumn === column ? !state.descending : false;
  state.sortColumn = column;
  const key = COLUMNS[column].key;
  const keys = files.map(key);
  const sign = state.descending ? -1 : 1;
  // Ties keep the list's order, whichever way the column sorts.
  state.order = files.map((_, index) => index).sort((a, b) =>
    (keys[a] < keys[b] ? -sign : keys[a] > keys[b] ? sign : a - b));
  document.querySelectorAll('#table-head button').forEach((button, index) => {
    button.setAttribute('aria-sort', index === column
      ? (state.descending ? 'descending' : 'ascending') : 'none');
  });
  applyFilters();
}

// ---- the rows in view, made from a pool of row elements.

const pool = [];
let drawnFirst = -1;
let drawnCount = -1;

function rowElement(slot) {
  while (pool.length <= slot) {
    const row = element('div', 'row');
    row.setAttribute('role', 'row');
    for (const column of COLUMNS) row.append(element('span', column.className || ''));
    document.getElementById('rows').append(row);
    pool.push(row);
  }
  return pool[slot];
}

function drawRows(force) {
  const scroller = document.getElementById('scroller');
  const first = Math.max(0, Math.floor(scroller.scrollTop / rowHeight) - EXTRA_ROWS);
  const count = Math.min(state.shown.length - first,
    Math.ceil(scroller.clientHeight / rowHeight) + 2 * EXTRA_ROWS);
  if (!force && first === drawnFirst && count === drawnCount) return;
  drawnFirst = first;
  drawnCount = count;
  for (let slot = 0; slot < Math.max(count, pool.length); slot++) {
    if (slot >= count) {
      pool[slot].hidden = true;
      continue;
    }
    const row = rowElement(slot);
    const at = first + slot;
    const file = files[state.shown[at]];
    row.hidden = false;
    row.classList.toggle('odd', at % 2 === 1);
    row.style.transform = 'translateY(' + (at * rowHeight) + 'px)';
    COLUMNS.forEach((column, index) => {
      const span = row.children[index];
      span.className = column.className || '';
      span.removeAttribute('title');
      column.cell(file, span);
    });
  }
}

// ---- the counts, as bars that set the filters.

function drawBars(container, entries, total, classOf, onPick) {
  for (const [name, count] of entries) {
    const label = element('button', '', name);
    label.type = 'button';
    label.title = 'Show these files';
    label.addEventListener('click', () => onPick(name));
    const track = element('div', 'track');
    const fill = element('div', 'fill ' + classOf(name));
    fill.style.width = (total === 0 ? 0 : 100 * count / total) + '%';
    track.append(fill);
    container.append(label, track, element('span', 'count', count.toLocaleString('en')));
  }
}

function setFilter(id, value) {
  document.getElementById(id).value = value;
  applyFilters();
}

function fillSelect(id, names, allText) {
  const select = document.getElementById(id);
  select.append(new Option(allText, ''));
  for (const name of names) select.append(new Option(name, name));
  select.addEventListener('change', applyFilters);
}

function drawCounts() {
  const verdicts = countBy((file) => [file[F.verdict]]);
  drawBars(document.getElementById('verdict-chart'),
    VERDICTS.map((verdict) => [verdict, verdicts.get(verdict) || 0]), files.length,
    (name) => name, (name) => setFilter('verdict-filter', name));
  const rules = [...countBy((file) => file[F.rules]).entries()]
    .sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
  drawBars(document.getElementById('rule-chart'), rules, files.length, () => '',
    (name) => setFilter('rule-filter', name));
  fillSelect('verdict-filter', VERDICTS, 'all');
  fillSelect('rule-filter', [NONE, ...rules.map(([name]) => name).sort()], 'all');
  fillSelect('format-filter', [...countBy((file) => [formatOf(file)]).keys()].sort(), 'all');
  const parts = VERDICTS.map((verdict) => (verdicts.get(verdict) || 0).toLocaleString('en') + ' ' +
    verdict);
  document.getElementById('headline').textContent = files.length.toLocaleString('en') +
    ' files: ' + parts.join(', ') + ' \u2014 ' + model.run.date;
}

function drawRun() {
  const run = model.run;
  const facts = [
    ['Date (UTC)', run.date], ['zda-dump', run.zdaDump],
    ['Plug-in', run.pluginVersion + ' (' + run.pluginFile + ')'], ['Command line', run.commandLine],
    ['Processors', run.processors + ' (' + run.jobs + ' workers)'], ['Seconds', run.seconds],
    ['Files left out', run.leftOut + ' (met in folders, not .tga/.ras, not taken by the probe)'],
  ];
  const list = document.getElementById('run-facts');
  for (const [name, value] of facts) list.append(element('dt', '', name), element('dd', '', value));
  const body = document.querySelector('#rules tbody');
  for (const rule of model.rules) {
    const row = element('tr');
    for (const text of rule) row.append(element('td', '', text));
    body.append(row);
  }
}

function drawHead() {
  const head = document.getElementById('table-head');
  COLUMNS.forEach((column, index) => {
    const cell = element('span', column.className || '');
    cell.setAttribute('role', 'columnheader');
    const button = element('button', '', column.title);
    button.type = 'button';
    button.setAttribute('aria-sort', 'none');
    button.addEventListener('click', () => sortBy(index));
    cell.append(button);
    head.append(cell);
  });
}

drawHead();
drawCounts();
drawRun();
document.getElementById('path-filter').addEventListener('input', applyFilters);
document.getElementById('scroller').addEventListener('scroll', () => drawRows(false),
  {passive: true});
window.addEventListener('resize', () => drawRows(true));
applyFilters();
