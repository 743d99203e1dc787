// The bytes the page carries: windows of the file, found by binary search. Their bytes follow one
// another in pieces of pieceSize bytes, each the base64 text of one element; a piece is decoded
// when one of its bytes is first shown, and only the pieces last shown are kept.
'use strict';

const PIECES_KEPT = 16;

// carried: the page's index of its bytes ({windows: [[offset, size], ...], pieceSize});
// pieceText(index): the base64 text of piece index.
function carriedBytes(carried, pieceText) {
  const windows = [];
  let at = 0;
  for (const [offset, size] of carried.windows) {
    windows.push({ offset, end: offset + size, at });
    at += size;
  }
  const decodedPieces = new Map();

  function piece(index) {
    let bytes = decodedPieces.get(index);
    if (bytes) {
      decodedPieces.delete(index);
    } else {
      const binary = atob(pieceText(index));
      bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      if (decodedPieces.size >= PIECES_KEPT) {
        decodedPieces.delete(decodedPieces.keys().next().value);
      }
    }
    decodedPieces.set(index, bytes);
    return bytes;
  }

  // The window that holds an offset, -1 when none does.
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
    const inAll = windows[w].at + offset - windows[w].offset;
    return piece(Math.floor(inAll / carried.pieceSize))[inAll % carried.pieceSize];
  }

  return { windows, windowIndex, byteAt, decoded: () => decodedPieces.size };
}

if (typeof module !== 'undefined') module.exports = { carriedBytes, PIECES_KEPT };
