// An approval counts only for a press that the user began on a review already on screen for a
// moment: the market page can open a review at any time, under a finger that was typing or
// clicking on the market page.

import { after_two_frames } from './frames.js';

// Browsers hold their permission prompts about a second; a double click (400 ms in GTK) and a
// reaction to something that just appeared (about 250 ms) both end well inside it.
export const APPROVAL_DELAY_MS = 1000;

// Keys that activate a focused button: Return and the keypad's Enter on key-down, Space on key-up.
const ACTIVATING_CODES = new Set(['Enter', 'NumpadEnter', 'Space']);

// Whether a click on an approving control counts. armed_at is when the control's delay ended
// (Infinity before); key and pointer are the last key-down and pointer-down, each {time} with a key's
// code and fresh (neither an auto-repeat nor a key already held). A click with a detail came from a
// pointer; without one, from a key (a keyboard activation, or a script's click()).
export function approval_counts({ armed_at, key, pointer }, click_detail) {
  if (!Number.isFinite(armed_at)) return false;
  if (click_detail > 0) return pointer !== null && pointer.time >= armed_at;
  return key !== null && key.fresh && ACTIVATING_CODES.has(key.code) && key.time >= armed_at;
}

// Watches the document's key and pointer presses from the capture phase, before any control acts
// on them. arm(button) disables the button until the screen is drawn and the delay has passed;
// each arm starts again, so a review that replaces another never inherits its time, and so does a
// review hidden and shown again.
// counts(event) answers for a click on the armed button. when_shown(then) runs `then` once the
// shell has painted the shown popover (window_calls.js).
export function create_approval_gate({ document, window, when_shown, now = () => window.performance.now() }) {
  const held = new Set();
  let key = null;
  let pointer = null;
  let armed_at = Infinity;
  let generation = 0;
  let armed_button = null;

  document.addEventListener(
    'keydown',
    (event) => {
      key = { code: event.code, time: now(), fresh: !event.repeat && !held.has(event.code) };
      held.add(event.code);
    },
    true,
  );
  document.addEventListener('keyup', (event) => held.delete(event.code), true);
  for (const type of ['pointerdown', 'mousedown']) {
    document.addEventListener(type, () => (pointer = { time: now() }), true);
  }

  // Drawn means the shell has painted the shown popover into its window and two of the page's
  // frames have begun since.
  function when_drawn(then) {
    when_shown(() => {
      if (document.visibilityState !== 'visible') {
        const wait = () => {
          if (document.visibilityState !== 'visible') return;
          document.removeEventListener('visibilitychange', wait);
          when_drawn(then);
        };
        document.addEventListener('visibilitychange', wait);
        return;
      }
      after_two_frames(window, then);
    });
  }

  function arm(button) {
    armed_button = button;
    generation += 1;
    const ticket = generation;
    armed_at = Infinity;
    // A key that goes down on the review counts as held if its key-up was never seen here.
    held.clear();
    button.disabled = true;
    when_drawn(() => {
      if (ticket !== generation) return;
      window.setTimeout(() => {
        if (ticket !== generation) return;
        armed_at = now();
        button.disabled = false;
      }, APPROVAL_DELAY_MS);
    });
  }

  // A review that leaves the screen (the popover hidden, the window minimised) waits again when back.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible' && armed_button !== null) arm(armed_button);
  });

  return {
    arm,
    counts: (event) => approval_counts({ armed_at, key, pointer }, event.detail),
  };
}
