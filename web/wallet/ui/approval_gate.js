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
// (Infinity before); key and pointer are the last key-down and pointer-down, each {time, fresh}
// with a key's code: fresh when nothing else was held as it went down (no other button, no
// modifier, no key held from before) and, for a key, no auto-repeat. A click with a detail came
// from a pointer; without one, from a key (a keyboard activation, or a script's click()).
export function approval_counts({ armed_at, key, pointer }, click_detail) {
  if (!Number.isFinite(armed_at)) return false;
  if (click_detail > 0) return pointer !== null && pointer.fresh && pointer.time >= armed_at;
  return key !== null && key.fresh && ACTIVATING_CODES.has(key.code) && key.time >= armed_at;
}

// The event's own word that a modifier is down, which a key held since the market page had it
// still gives: the wallet never saw that key go down.
const MODIFIERS = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'];
const modifier_held = (event) => MODIFIERS.some((name) => event.getModifierState(name));

// MouseEvent.buttons' bit for MouseEvent.button (0 primary, 1 middle, 2 secondary, then back and
// forward).
const BUTTON_BITS = [1, 4, 2, 8, 16];
const button_bit = (event) => BUTTON_BITS[event.button] ?? 0;

// Watches the document's keys, pointer buttons and wheel from the capture phase, before any control
// acts on them. arm(buttons, waiting) marks the screen's approving buttons disabled and shows
// their waiting line until the screen is drawn and then the delay has passed with nothing going
// down or up, no wheel turned and nothing held, so a burst of input never arms them. Pointer
// motion alone leaves the delay be: a deliberate user moves to Approve.
// Each arm starts again, so a review that replaces another never inherits its time, and so does
// a review hidden and shown again. While it waits a button is marked aria-disabled, not disabled:
// an engine may keep a disabled control's mouse events from the page, and the presses aimed at it
// must start the delay again. A button or key that comes up without the wallet having seen it go
// down was held since before the review (on the market page): its release starts the delay again,
// armed or not.
// counts(event) answers for a click on an armed button. when_shown(then) runs `then` once the
// shell has painted the shown popover, when_redrawn(then) once it has drawn it again
// (window_calls.js).
export function create_approval_gate({ document, window, when_shown, when_redrawn, now = () => window.performance.now() }) {
  const held = new Set();
  // The buttons seen going down, each kind of event on its own: a pointer's chorded buttons come
  // as pointer moves, and both kinds tell of a single button.
  const pressed = { pointer: 0, mouse: 0 };
  // The buttons down as the latest pointer event of any kind told, moves included.
  let buttons_down = 0;
  let key = null;
  let pointer = null;
  let armed_at = Infinity;
  let generation = 0;
  let controls = null;
  let drawn = false;
  let quiet_timer = null;

  function mark_waiting(waiting) {
    for (const button of controls.buttons) {
      if (waiting) button.setAttribute('aria-disabled', 'true');
      else button.removeAttribute('aria-disabled');
    }
    controls.waiting.hidden = !waiting;
  }

  function arm_now() {
    quiet_timer = null;
    armed_at = now();
    mark_waiting(false);
  }

  const anything_held = () => held.size > 0 || pressed.pointer !== 0 || pressed.mouse !== 0;

  // Any key or button going down or up, or the wheel, on a drawn screen that waits starts its
  // delay again; the delay runs only while nothing is held.
  function on_input() {
    if (!drawn || Number.isFinite(armed_at)) return;
    window.clearTimeout(quiet_timer);
    quiet_timer = anything_held() ? null : window.setTimeout(arm_now, APPROVAL_DELAY_MS);
  }

  // Input held since before the screen: an armed screen waits again.
  function on_unseen_release() {
    if (controls !== null && Number.isFinite(armed_at)) {
      armed_at = Infinity;
      mark_waiting(true);
    }
    on_input();
  }

  // When a press began: its event's own time, which on a loaded machine can be well before the
  // page gets to handle it, and never later than now.
  const began = (event) => Math.min(now(), event.timeStamp ?? Infinity);

  const listen = (type, listener) => document.addEventListener(type, listener, { capture: true, passive: true });

  listen('keydown', (event) => {
    const fresh = !event.repeat && !held.has(event.code) && held.size === 0 && buttons_down === 0 && !modifier_held(event);
    key = { code: event.code, time: began(event), fresh };
    held.add(event.code);
    on_input();
  });
  listen('keyup', (event) => {
    if (held.delete(event.code)) on_input();
    else on_unseen_release();
  });
  for (const [type, kind] of [['pointerdown', 'pointer'], ['mousedown', 'mouse']]) {
    listen(type, (event) => {
      const bit = button_bit(event);
      buttons_down = event.buttons;
      const others = (buttons_down & ~bit) !== 0 || (pressed[kind] & ~bit) !== 0;
      pointer = { time: began(event), fresh: !others && held.size === 0 && !modifier_held(event) };
      pressed[kind] |= bit;
      on_input();
    });
  }
  for (const [type, kind] of [['pointerup', 'pointer'], ['mouseup', 'mouse']]) {
    listen(type, (event) => {
      const bit = button_bit(event);
      buttons_down = event.buttons;
      const seen = (pressed[kind] & bit) !== 0;
      pressed[kind] &= ~bit;
      if (seen) on_input();
      else on_unseen_release();
    });
  }
  listen('pointercancel', (event) => {
    buttons_down = event.buttons;
    pressed.pointer = 0;
    on_input();
  });
  for (const type of ['pointermove', 'mousemove']) {
    listen(type, (event) => {
      buttons_down = event.buttons;
    });
  }
  listen('wheel', on_input);

  // Drawn means the shell has painted the shown popover into its window, two of the page's frames
  // have begun since (the screen is rendered), and the shell has then drawn the view again: the
  // screen is on the screen.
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

  function arm(buttons, waiting) {
    controls = { buttons, waiting };
    generation += 1;
    const ticket = generation;
    armed_at = Infinity;
    drawn = false;
    window.clearTimeout(quiet_timer);
    quiet_timer = null;
    // A key that goes down on the screen counts as held if its key-up was never seen here.
    held.clear();
    mark_waiting(true);
    when_drawn(() => {
      if (ticket !== generation) return;
      drawn = true;
      on_input();
    });
  }

  // A screen that leaves the screen (the window minimised) waits again when back.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible' && controls !== null) arm(controls.buttons, controls.waiting);
  });

  return {
    arm,
    counts: (event) => approval_counts({ armed_at, key, pointer }, event.detail),
  };
}
