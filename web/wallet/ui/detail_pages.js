// Splits a long review text into pages the approval dialog can show one at a time.

export const DETAIL_PAGE_BYTES = 8192;

// UTF-8 length of a code point; a lone surrogate counts as the 3 bytes of its replacement.
function utf8_length(code_point) {
  if (code_point <= 0x7f) return 1;
  if (code_point <= 0x7ff) return 2;
  if (code_point > 0xffff) return 4;
  return 3;
}

// Pages of at most DETAIL_PAGE_BYTES UTF-8 bytes, never splitting a code point; joined, they give
// the text back.
export function split_detail_pages(text) {
  const pages = [];
  let page = '';
  let bytes = 0;
  for (const character of text) {
    const length = utf8_length(character.codePointAt(0));
    if (bytes + length > DETAIL_PAGE_BYTES) {
      pages.push(page);
      page = '';
      bytes = 0;
    }
    page += character;
    bytes += length;
  }
  if (page !== '') pages.push(page);
  return pages;
}

// The pager's counter: "2 / 5".
export const page_counter = (index, count) => `${index + 1} / ${count}`;
