// An approval counts only for a press that the user began on a review already on screen for a
// moment of no input: the market page can open a review at any time, under a finger that was
// typing or clicking on the market page, and a burst of keys or clicks (a form filled in with Tab,
// a game of fast clicks) goes on into the review.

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
// on them. arm(button, waiting) marks the button disabled and shows the waiting line until the
// screen is drawn and then the delay has passed with no key or pointer going down or up and
// nothing held, so a burst of input never arms it.
// Each arm starts again, so a review that replaces another never inherits its time, and so does
// a review hidden and shown again. While it waits the button is marked aria-disabled, not
// disabled: an engine may keep a disabled control's mouse events from the page, and the presses
// aimed at it must start the delay again.
// counts(event) answers for a click on the armed button. when_shown(then) runs `then` once the
// shell has painted the shown popover, when_redrawn(then) once it has drawn it again
// (window_calls.js).
export function create_approval_gate({ document, window, when_shown, when_redrawn, now = () => window.performance.now() }) {
  const held = new Set();
  let pointer_held = false;
  let key = null;
  let pointer = null;
  let armed_at = Infinity;
  let generation = 0;
  let control = null;
  let drawn = false;
  let quiet_timer = null;

  function arm_now() {
    quiet_timer = null;
    armed_at = now();
    control.button.removeAttribute('aria-disabled');
    control.waiting.hidden = true;
  }

  // Any key or pointer press or release on a drawn review that waits starts its delay again; the
  // delay runs only while nothing is held.
  function on_input() {
    if (!drawn || Number.isFinite(armed_at)) return;
    window.clearTimeout(quiet_timer);
    quiet_timer = held.size > 0 || pointer_held ? null : window.setTimeout(arm_now, APPROVAL_DELAY_MS);
  }

  // When a press began: its event's own time, which on a loaded machine can be well before the
  // page gets to handle it, and never later than now.
  const began = (event) => Math.min(now(), event.timeStamp ?? Infinity);

  document.addEventListener(
    'keydown',
    (event) => {
      key = { code: event.code, time: began(event), fresh: !event.repeat && !held.has(event.code) };
      held.add(event.code);
      on_input();
    },
    true,
  );
  document.addEventListener(
    'keyup',
    (event) => {
      held.delete(event.code);
      on_input();
    },
    true,
  );
  for (const type of ['pointerdown', 'mousedown']) {
    document.addEventListener(
      type,
      (event) => {
        pointer = { time: began(event) };
        pointer_held = true;
        on_input();
      },
      true,
    );
  }
  for (const type of ['pointerup', 'mouseup', 'pointercancel']) {
    document.addEventListener(
      type,
      () => {
        pointer_held = false;
        on_input();
      },
      true,
    );
  }

  // Drawn means the shell has painted the shown popover into its window, two of the page's frames
  // have begun since (the review is rendered), and the shell has then drawn the view again: the
  // review is on the screen.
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
      after_two_frames(window, () => when_redrawn(then));
    });
  }

  function arm(button, waiting) {
    control = { button, waiting };
    generation += 1;
    const ticket = generation;
    armed_at = Infinity;
    drawn = false;
    window.clearTimeout(quiet_timer);
    quiet_timer = null;
    // A key that goes down on the review counts as held if its key-up was never seen here.
    held.clear();
    button.setAttribute('aria-disabled', 'true');
    waiting.hidden = false;
    when_drawn(() => {
      if (ticket !== generation) return;
      drawn = true;
      on_input();
    });
  }

  // A review that leaves the screen (the popover hidden, the window minimised) waits again when back.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible' && control !== null) arm(control.button, control.waiting);
  });

  return {
    arm,
    counts: (event) => approval_counts({ armed_at, key, pointer }, event.detail),
  };
}
