'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { hex, both, parseOffset, parseHash } = require('../../host/page/offsets.js');

test('offsets typed into the go-to box', () => {
  const cases = [
    ['0x1f', 31], ['0X1F', 31], ['$1f', 31], ['#1F', 31], ['1fh', 31], ['1FH', 31],
    ['31', 31], ['0', 0], ['  0x1_0 ', 16], ['10', 10], ['ff', 255], ['1a2b', 0x1a2b],
    ['4294967296', 4294967296], ['0x100000000', 4294967296],
    ['0b101', 0xb101],  // hex digits only: read as hexadecimal, not binary
  ];
  for (const [text, want] of cases) assert.strictEqual(parseOffset(text), want, text);
});

test('what is not an offset gives NaN', () => {
  for (const text of ['', '   ', '0x', 'h', '-1', '+1', '1.5', '0x1g', 'g', '1 2', '0x-1', '1e3h0',
                      '$', '#']) {
    assert.ok(Number.isNaN(parseOffset(text)), JSON.stringify(text));
  }
});

test('offsets as the page writes them', () => {
  assert.strictEqual(hex(0), '0x0');
  assert.strictEqual(hex(0x1a2b), '0x1A2B');
  assert.strictEqual(hex(255, 4), '0x00FF');
  assert.strictEqual(hex(4294967296), '0x100000000');
  assert.strictEqual(both(31), '0x1F (31)');
});

test('hashes of the page', () => {
  const cases = [
    ['#item-12', { kind: 'item', at: 12 }], ['#item-0', { kind: 'item', at: 0 }],
    ['#0x1A2B', { kind: 'byte', at: 0x1a2b }], ['#0x1a2b', { kind: 'byte', at: 0x1a2b }],
    ['#warning-3', { kind: 'warning', at: 3 }], ['#failure', { kind: 'failure' }],
    ['#%30x10', { kind: 'byte', at: 16 }],  // escaped, as a browser may hand it over
    ['#', null], ['', null], ['#%', null], ['#item-1%E3%81', null], ['#item-', null],
    ['#item-x', null], ['#0x', null], ['#0x1g', null], ['#1A', null], ['#warning--1', null],
    ['#Failure', null], ['#pixel-3-12', { kind: 'pixel', x: 3, y: 12 }], ['#pixel-3', null],
    ['#pixel--1-2', null],
  ];
  for (const [text, want] of cases) assert.deepStrictEqual(parseHash(text), want, text);
});
