import { test } from 'node:test';
import assert from 'node:assert/strict';

import { escape_hidden_characters, has_hidden_characters } from '../../../../web/wallet/signing/hidden_text.js';
import { message_text, typed_data_review } from '../../../../web/wallet/signing/signing.js';
import { ADDRESS, viem } from '../support.mjs';

// [name, text, escaped]: every hidden character is escaped per UTF-16 code unit; line feeds and
// visible characters (combining marks too) stay as they are.
const rows = [
  ['plain text', 'Sign in\nto the market', 'Sign in\nto the market'],
  ['a combining cluster', `e${'\u0301'.repeat(3)}`, `e${'\u0301'.repeat(3)}`],
  ['NUL and carriage return (Cc)', 'a\u0000b\rc', 'a\\u0000b\\u000dc'],
  ['DEL and the C1 controls (Cc)', '\u007f\u0080\u0085\u009f', '\\u007f\\u0080\\u0085\\u009f'],
  ['a right-to-left override (Cf)', 'pay \u202e01', 'pay \\u202e01'],
  ['line and paragraph separators (Zl, Zp)', 'a\u2028b\u2029c', 'a\\u2028b\\u2029c'],
  ['a combining grapheme joiner (default-ignorable)', 'a\u034fb', 'a\\u034fb'],
  ['a Hangul filler (default-ignorable)', '\u3164', '\\u3164'],
  ['a tag character beyond the BMP (Cf)', 'x\u{e0041}', 'x\\udb40\\udc41'],
];

test('hidden characters are found and escaped alike', () => {
  for (const [name, text, escaped] of rows) {
    assert.equal(escape_hidden_characters(text), escaped, name);
    assert.equal(has_hidden_characters(text), escaped !== text, name);
    assert.equal(message_text(viem.stringToHex(text)), escaped === text ? text : null, name);
  }
});

test('the typed-data detail escapes every hidden character, the C1 controls included, and reads back whole', () => {
  for (const [name, text] of rows) {
    const typed = { primaryType: 'Note', message: { text }, domain: {}, types: { EIP712Domain: [], Note: [{ name: 'text', type: 'string' }] } };
    const { detail } = typed_data_review(typed, { name: 'Robinhood Chain' }, ADDRESS);
    // The escapes are JSON's own, so the detail still reads back as exactly what is signed.
    assert.equal(JSON.parse(detail).message.text, text, name);
    assert.doesNotMatch(detail.replaceAll('\n', ''), /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Default_Ignorable_Code_Point}]/u, name);
  }
});
