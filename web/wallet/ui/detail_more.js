// A detail box scrolls inside a bounded height, so blank lines or a long text can hide what
// follows; a line under the box says so while any of it lies below the visible part. Once read to
// its end the line keeps its room, so that the controls below it stay where they were.

export const MORE_BELOW_TEXT = 'More follows below. Scroll the text to read all of it.';

// Whether a box scrolled to `top` still hides some of its content below.
export const hides_more_below = ({ scrollTop, clientHeight, scrollHeight }) =>
  Math.ceil(scrollTop + clientHeight) < scrollHeight;

// Gives the note to place after the box and update(), to call when the box's text changes.
export function more_below_note(kit, box) {
  const note = kit.make_text_element('p', MORE_BELOW_TEXT);
  note.className = 'more-below';
  const update = () => {
    const scrolls = box.scrollHeight > box.clientHeight;
    note.hidden = !scrolls;
    note.classList.toggle('is-read', scrolls && !hides_more_below(box));
    // A box that scrolls takes a place in the tab order, so that the keys scroll it too.
    if (scrolls || box.scrollWidth > box.clientWidth) box.tabIndex = 0;
    else box.removeAttribute('tabindex');
  };
  box.addEventListener('scroll', update);
  // Also when the box is first laid out, and again when the popover is shown or resized.
  new box.ownerDocument.defaultView.ResizeObserver(update).observe(box);
  return { note, update };
}
