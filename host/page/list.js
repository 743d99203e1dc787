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
