import assert from 'node:assert/strict';
import { test } from 'node:test';

import { page_counter, split_detail_pages } from '../../../../web/wallet/ui/detail_pages.js';

const utf8_bytes = (text) => new TextEncoder().encode(text).length;
const LIMIT = 8192;

test('split_detail_pages keeps every page within 8,192 UTF-8 bytes without splitting a code point', () => {
  const a = (n) => 'a'.repeat(n);
  const cases = [
    ['empty text', '', []],
    ['short text', 'hello', [5]],
    ['exactly the limit', a(LIMIT), [LIMIT]],
    ['one byte more', a(LIMIT + 1), [LIMIT, 1]],
    ['a four-byte character that fits', a(LIMIT - 4) + '😀', [LIMIT]],
    ['a four-byte character that would cross', a(LIMIT - 3) + '😀', [LIMIT - 3, 4]],
    ['two-byte characters', 'é'.repeat(LIMIT / 2 + 1), [LIMIT, 2]],
    ['three-byte characters', '€'.repeat(2731), [8190, 3]],
    ['a lone surrogate counts three bytes', a(LIMIT - 3) + '\ud800', [LIMIT]],
    ['a lone surrogate that would cross', a(LIMIT - 2) + '\udc00', [LIMIT - 2, 3]],
    ['three pages', a(2 * LIMIT + 10), [LIMIT, LIMIT, 10]],
  ];
  for (const [name, text, sizes] of cases) {
    const pages = split_detail_pages(text);
    assert.deepEqual(pages.map(utf8_bytes), sizes, name);
    assert.equal(pages.join(''), text, name);
  }
});

test('the pager counter starts at 1 / n', () => {
  assert.equal(page_counter(0, 2), '1 / 2');
  assert.equal(page_counter(1, 5), '2 / 5');
});
