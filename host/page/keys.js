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
