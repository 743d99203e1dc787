// Drawing and the hash.

function refresh() {
  treeView.draw();
  hexView.draw();
  drawInfo();
  markCurrentGap();
  markCurrentFinding();
  drawStripMarks();
  drawPicture();
}

// A hash that does not decode, or names nothing of this file, is ignored.
function restoreHash() {
  const target = parseHash(location.hash);
  if (!target) return false;
  if (target.kind === 'item' && target.at < items.length) {
    selectItem(target.at, { keepHash: true });
  } else if (target.kind === 'failure' && place) {
    selectPlace({ keepHash: true });
  } else if (target.kind === 'warning' && target.at < findings.length) {
    selectFinding(target.at, { keepHash: true });
  } else if (target.kind === 'byte' && target.at < cellCount) {
    selectByte(target.at, { keepHash: true });
  } else if (target.kind === 'pixel' && pictureShown) {
    return selectPixel(target.x, target.y, { keepHash: true });
  } else {
    return false;
  }
  return true;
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
  let warn = 0, fail = 0;
  for (const found of findings) {
    if (found.severity === 'warn') warn++;
    if (found.severity === 'fail') fail++;
  }
  $('checks-summary').textContent = findings.length
    ? L.checksFound(warn, findings.length - warn - fail, fail) : L.noChecks;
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
  startPicture();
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
}
start();
