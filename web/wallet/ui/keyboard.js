// The page's keys: Escape ends the open dialog; Tab keeps the focus inside an open dialog.

const CYCLE_TAGS = new Set(['TEXTAREA', 'INPUT', 'SUMMARY']);

// Buttons count unless disabled or out of the tab order; text areas, inputs and summaries always,
// and so does a box put in the tab order to be scrolled (a review's long detail).
export function in_focus_cycle(element) {
  if (element.tagName === 'BUTTON') return !element.disabled && element.tabIndex >= 0;
  return CYCLE_TAGS.has(element.tagName) || element.getAttribute('tabindex') === '0';
}

// The element Tab should move to, or null where the key keeps its default action.
export function focus_step(cycle, active, backwards) {
  if (cycle.length === 0) return null;
  const first = cycle[0];
  const last = cycle[cycle.length - 1];
  if (backwards) return active === first || !cycle.includes(active) ? last : null;
  return active === last ? first : null;
}

// WebKitGTK reports Shift+Tab with the key "Unidentified": the physical key tells it.
export const is_tab = (event) => event.code === 'Tab' || event.key === 'Tab';

export const focus_cycle = (document) =>
  [...document.querySelectorAll('button, textarea, input, summary, [tabindex="0"]')].filter(in_focus_cycle);

export function install_keyboard(document, state) {
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      state.cancel_modal?.();
      return;
    }
    if (!is_tab(event) || !state.modal_open) return;
    const target = focus_step(focus_cycle(document), document.activeElement, event.shiftKey);
    if (target === null) return;
    event.preventDefault();
    target.focus();
  });
}

