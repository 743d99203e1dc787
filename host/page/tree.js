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
  row.classList.toggle('parent', (state.item >= 0 && isAncestor(items, item.id, state.item)) ||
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
  const heaviest = (name) => marks.some((at) => findings[at].severity === name);
  const severity = heaviest('fail') ? 'fail' : heaviest('warn') ? 'warn' : 'info';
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

const treeView = VirtualList(treeBox, makeTreeRow, drawTreeRow);

function rebuildTree() {
  computeVisible();
  treeView.setCount(state.visible.length + (failed ? 1 : 0));
}

// Opens the item's ancestors so that the tree shows it, and scrolls to it.
function revealItem(id) {
  let changed = false;
  if (!state.filter) {
    for (const at of ancestorsOf(items, id)) {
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
