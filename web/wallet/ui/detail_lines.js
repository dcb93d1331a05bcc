// A detail's text, one block per line, so that a line that wraps goes on under its own indentation
// (a value nested deep in typed data) instead of at the box's left edge. The text itself, as read
// or copied, stays exactly as given.

const LEADING_BLANKS = /^ */;

export function set_detail_text(box, text) {
  const document = box.ownerDocument;
  const lines = text.split('\n');
  const blocks = lines.map((line, n) => {
    const block = document.createElement('span');
    block.textContent = n < lines.length - 1 ? `${line}\n` : line;
    const indent = LEADING_BLANKS.exec(line)[0].length;
    if (indent > 0) block.style.setProperty('--indent', `${indent}ch`);
    return block;
  });
  box.replaceChildren(...blocks);
}
