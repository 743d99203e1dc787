// Offsets as the page writes them and as a reader types them.
'use strict';

const hex = (n, width) => '0x' + n.toString(16).toUpperCase().padStart(width || 0, '0');
const both = (n) => hex(n) + ' (' + n + ')';

// 0x1A and 1Ah are hexadecimal, digits alone decimal, anything with a-f hexadecimal; NaN for what
// is not a number. Whether it lies in the file is the caller's to say.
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

// The item, byte, finding or pixel a hash of the page names (#item-12, #0x1A2B, #warning-0,
// #failure, #pixel-3-2),
// or null for one that does not decode (a stray %, a link cut short) or that the page does not
// know. Whether the number is in range is the caller's to say.
function parseHash(text) {
  let hash;
  try {
    hash = decodeURIComponent(text.replace(/^#/, ''));
  } catch (error) {
    return null;
  }
  let match;
  if ((match = /^item-(\d+)$/.exec(hash))) return { kind: 'item', at: Number(match[1]) };
  if (hash === 'failure') return { kind: 'failure' };
  if ((match = /^warning-(\d+)$/.exec(hash))) return { kind: 'warning', at: Number(match[1]) };
  if ((match = /^pixel-(\d+)-(\d+)$/.exec(hash))) {
    return { kind: 'pixel', x: Number(match[1]), y: Number(match[2]) };
  }
  if ((match = /^0x([0-9a-fA-F]+)$/.exec(hash))) return { kind: 'byte', at: parseInt(match[1], 16) };
  return null;
}

if (typeof module !== 'undefined') module.exports = { hex, both, parseOffset, parseHash };
