import assert from 'node:assert/strict';
import { test } from 'node:test';

import { APPROVAL_DELAY_MS, approval_counts, create_approval_gate } from '../../../../web/wallet/ui/approval_gate.js';

const ARMED = 5000;
const key = (code, time, fresh = true) => ({ code, time, fresh });

test('only a fresh activating key or a pointer press begun after the delay approves', () => {
  const cases = [
    // [what, armed_at, last key, last pointer, click detail, counts]
    ['Return after the delay', ARMED, key('Enter', ARMED + 1), null, 0, true],
    ['keypad Enter after the delay', ARMED, key('NumpadEnter', ARMED), null, 0, true],
    ['Space after the delay', ARMED, key('Space', ARMED + 400), null, 0, true],
    ['Return within the delay', ARMED, key('Enter', ARMED - 1), null, 0, false],
    ['Return held from before, repeating', ARMED, key('Enter', ARMED + 900, false), null, 0, false],
    ['a letter, then a script click', ARMED, key('KeyA', ARMED + 10), null, 0, false],
    ['no key at all', ARMED, null, null, 0, false],
    ['Return before the review was drawn', Infinity, key('Enter', 10), null, 0, false],
    ['a click begun after the delay', ARMED, null, { time: ARMED + 5 }, 1, true],
    ['a click begun within the delay, released after', ARMED, null, { time: ARMED - 300 }, 1, false],
    ['a click with no press seen', ARMED, key('Enter', ARMED + 5), null, 1, false],
    ['a click before the review was drawn', Infinity, null, { time: 1 }, 1, false],
    ['a fresh Return does not make a stale click count', ARMED, key('Enter', ARMED + 5), { time: 1 }, 2, false],
  ];
  for (const [what, armed_at, last_key, pointer, detail, expected] of cases) {
    assert.equal(approval_counts({ armed_at, key: last_key, pointer }, detail), expected, what);
  }
});

// A document and window whose frames, visibility and timers the test runs by hand.
function fake_page() {
  const listeners = {};
  const frames = [];
  const timers = [];
  let clock = 0;
  // The shell's answer that it painted the shown popover; given at once unless a test holds it.
  let shell_painted = true;
  const shell_waiting = [];
  const document = {
    visibilityState: 'hidden',
    addEventListener: (type, listener) => (listeners[type] ??= new Set()).add(listener),
    removeEventListener: (type, listener) => listeners[type]?.delete(listener),
  };
  const window = {
    requestAnimationFrame: (callback) => frames.push(callback),
    setTimeout: (callback, ms) => timers.push({ at: clock + ms, callback }),
  };
  const page = {
    document,
    window,
    now: () => clock,
    when_shown: (then) => (shell_painted ? then() : shell_waiting.push(then)),
    hold_shell() {
      shell_painted = false;
    },
    shell_paints() {
      shell_painted = true;
      for (const then of shell_waiting.splice(0)) then();
    },
    fire(type, event = {}) {
      for (const listener of [...(listeners[type] ?? [])]) listener(event);
    },
    show() {
      document.visibilityState = 'visible';
      page.fire('visibilitychange');
    },
    hide() {
      document.visibilityState = 'hidden';
      page.fire('visibilitychange');
    },
    paint() {
      for (const frame of frames.splice(0)) frame();
    },
    pass(ms) {
      clock += ms;
      for (const timer of timers.filter((t) => t.at <= clock)) {
        timers.splice(timers.indexOf(timer), 1);
        timer.callback();
      }
    },
    press: (code, repeat = false) => page.fire('keydown', { code, repeat }),
    release: (code) => page.fire('keyup', { code }),
  };
  return page;
}

function armed_review() {
  const page = fake_page();
  const gate = create_approval_gate({ document: page.document, window: page.window, when_shown: page.when_shown, now: page.now });
  const button = { disabled: false };
  gate.arm(button);
  return { page, gate, button };
}

// The view shown, two frames painted, and the delay passed.
function draw_and_wait(page) {
  page.show();
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS);
}

test('the approving button stays disabled until the view is shown, drawn twice and the delay has passed', () => {
  const { page, gate, button } = armed_review();
  assert.equal(button.disabled, true);
  page.pass(APPROVAL_DELAY_MS * 5);
  page.paint();
  assert.equal(button.disabled, true, 'hidden: no time counts');
  page.show();
  page.paint();
  page.pass(APPROVAL_DELAY_MS);
  assert.equal(button.disabled, true, 'one frame is not yet drawn');
  page.paint();
  page.pass(APPROVAL_DELAY_MS - 1);
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), false);
  page.release('Enter');
  page.pass(1);
  assert.equal(button.disabled, false);
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), true);
});

test('the delay starts only once the shell has painted the shown popover, and two frames after that', () => {
  const page = fake_page();
  page.hold_shell();
  const gate = create_approval_gate({ document: page.document, window: page.window, when_shown: page.when_shown, now: page.now });
  const button = { disabled: false };
  gate.arm(button);
  page.show();
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS * 5);
  assert.equal(button.disabled, true, 'the page drew, the window did not yet');
  page.shell_paints();
  page.pass(APPROVAL_DELAY_MS);
  assert.equal(button.disabled, true, 'no frame since the shell painted');
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS - 1);
  assert.equal(button.disabled, true);
  page.pass(1);
  assert.equal(button.disabled, false);
  page.fire('pointerdown');
  assert.equal(gate.counts({ detail: 1 }), true);
});

test('a key held down from before the review, or repeating, never approves', () => {
  const { page, gate } = armed_review();
  // The first key-down the wallet sees of a key held on the market page: not marked as a repeat.
  page.show();
  page.press('Enter');
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS);
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), false, 'still held');
  page.press('Enter', true);
  assert.equal(gate.counts({ detail: 0 }), false, 'auto-repeat');
  page.release('Enter');
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), true, 'pressed anew');
});

test('a press begun within the delay does not approve when it ends after it', () => {
  const { page, gate } = armed_review();
  page.show();
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS / 2);
  page.fire('pointerdown');
  page.pass(APPROVAL_DELAY_MS);
  assert.equal(gate.counts({ detail: 1 }), false);
  page.fire('mousedown');
  assert.equal(gate.counts({ detail: 1 }), true);
});

test('a review that replaces another starts its delay again', () => {
  const { page, gate, button } = armed_review();
  draw_and_wait(page);
  assert.equal(button.disabled, false);
  const next = { disabled: false };
  gate.arm(next);
  page.fire('pointerdown');
  assert.equal(gate.counts({ detail: 1 }), false);
  assert.equal(next.disabled, true);
  // The first review's late timers leave the new one alone.
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS - 1);
  assert.equal(next.disabled, true);
  page.pass(1);
  assert.equal(next.disabled, false);
  page.fire('pointerdown');
  assert.equal(gate.counts({ detail: 1 }), true);
});

test('the delay of a review replaced before it ended does not arm the new one', () => {
  const { page, gate, button } = armed_review();
  page.show();
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS / 2);
  const next = { disabled: false };
  gate.arm(next);
  page.pass(APPROVAL_DELAY_MS / 2);
  assert.equal(next.disabled, true);
  assert.equal(button.disabled, true);
  page.fire('pointerdown');
  assert.equal(gate.counts({ detail: 1 }), false);
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS);
  assert.equal(next.disabled, false);
});

test('a key whose release the wallet never saw counts again on the next review', () => {
  const { page, gate } = armed_review();
  draw_and_wait(page);
  // Return approves and the popover hides before the key comes up.
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), true);
  gate.arm({ disabled: false });
  page.paint();
  page.paint();
  page.pass(APPROVAL_DELAY_MS);
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), true);
});

test('a review hidden and shown again waits its whole delay again', () => {
  for (const hidden_after of [APPROVAL_DELAY_MS / 2, APPROVAL_DELAY_MS * 2]) {
    const { page, gate, button } = armed_review();
    page.show();
    page.paint();
    page.paint();
    page.pass(hidden_after);
    page.hide();
    assert.equal(button.disabled, true, `hidden after ${hidden_after} ms`);
    page.pass(APPROVAL_DELAY_MS);
    page.show();
    page.fire('pointerdown');
    assert.equal(gate.counts({ detail: 1 }), false);
    page.paint();
    page.paint();
    page.pass(APPROVAL_DELAY_MS);
    assert.equal(button.disabled, false);
    page.fire('pointerdown');
    assert.equal(gate.counts({ detail: 1 }), true);
  }
});
