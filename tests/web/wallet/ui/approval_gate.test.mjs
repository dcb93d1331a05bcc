import assert from 'node:assert/strict';
import { test } from 'node:test';

import { APPROVAL_DELAY_MS, approval_counts, create_approval_gate } from '../../../../web/wallet/ui/approval_gate.js';

const ARMED = 5000;
const PRESS_MS = 60;
const key = (code, time, fresh = true) => ({ code, time, fresh });
const press = (time, fresh = true) => ({ time, fresh });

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
    ['a click begun after the delay', ARMED, null, press(ARMED + 5), 1, true],
    ['a click begun after the delay with something else held', ARMED, null, press(ARMED + 5, false), 1, false],
    ['a click begun within the delay, released after', ARMED, null, press(ARMED - 300), 1, false],
    ['a click with no press seen', ARMED, key('Enter', ARMED + 5), null, 1, false],
    ['a click before the review was drawn', Infinity, null, press(1), 1, false],
    ['a fresh Return does not make a stale click count', ARMED, key('Enter', ARMED + 5), press(1), 2, false],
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
  // The shell's answer that it drew the shown popover again; given at once unless a test holds it.
  let redraw_held = false;
  const redraw_waiting = [];
  const document = {
    visibilityState: 'hidden',
    addEventListener: (type, listener) => (listeners[type] ??= new Set()).add(listener),
    removeEventListener: (type, listener) => listeners[type]?.delete(listener),
  };
  const window = {
    requestAnimationFrame: (callback) => frames.push(callback),
    setTimeout: (callback, ms) => {
      const timer = { at: clock + ms, callback };
      timers.push(timer);
      return timer;
    },
    clearTimeout: (timer) => timers.includes(timer) && timers.splice(timers.indexOf(timer), 1),
  };
  const page = {
    document,
    window,
    now: () => clock,
    when_shown: (then) => (shell_painted ? then() : shell_waiting.push(then)),
    when_redrawn: (then) => (redraw_held ? redraw_waiting.push(then) : then()),
    hold_redraw() {
      redraw_held = true;
    },
    shell_redraws() {
      redraw_held = false;
      for (const then of redraw_waiting.splice(0)) then();
    },
    hold_shell() {
      shell_painted = false;
    },
    shell_paints() {
      shell_painted = true;
      for (const then of shell_waiting.splice(0)) then();
    },
    // An event as the engine gives it: the primary button, held only by a press of its own, and
    // `modifiers` the names getModifierState reports down.
    fire(type, { modifiers = [], ...event } = {}) {
      const full = {
        button: 0,
        buttons: type.endsWith('down') ? 1 : 0,
        repeat: false,
        getModifierState: (name) => modifiers.includes(name),
        ...event,
      };
      for (const listener of [...(listeners[type] ?? [])]) listener(full);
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
    // A press lasts a moment, as a finger's does.
    click: () => {
      page.fire('pointerdown');
      page.fire('mousedown');
      page.pass(PRESS_MS);
      page.fire('pointerup');
      page.fire('mouseup');
    },
  };
  return page;
}

// An approving button and its waiting line: `disabled` reads the button's mark and checks that
// the line says the same.
function fake_control() {
  const attributes = new Map();
  const waiting = { hidden: true };
  const button = {
    setAttribute: (name, value) => attributes.set(name, value),
    removeAttribute: (name) => attributes.delete(name),
    get disabled() {
      const marked = attributes.get('aria-disabled') === 'true';
      assert.equal(waiting.hidden, !marked, 'the waiting line shows exactly while the button waits');
      return marked;
    },
  };
  return { button, waiting };
}

function armed_review() {
  const page = fake_page();
  const gate = create_approval_gate({ document: page.document, window: page.window, when_shown: page.when_shown, when_redrawn: page.when_redrawn, now: page.now });
  const { button, waiting } = fake_control();
  gate.arm([button], waiting);
  return { page, gate, button };
}

// Arms a new control on the gate, as a review that replaces another does.
function arm_next(gate) {
  const { button, waiting } = fake_control();
  gate.arm([button], waiting);
  return button;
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
  assert.equal(button.disabled, true);
  page.pass(1);
  assert.equal(button.disabled, false);
  page.press('Enter');
  assert.equal(gate.counts({ detail: 0 }), true);
});

test('the delay starts only once the shell has painted the shown popover, and two frames after that', () => {
  const page = fake_page();
  page.hold_shell();
  const gate = create_approval_gate({ document: page.document, window: page.window, when_shown: page.when_shown, when_redrawn: page.when_redrawn, now: page.now });
  const { button, waiting } = fake_control();
  gate.arm([button], waiting);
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

test('the delay starts only once the shell has drawn the rendered review again', () => {
  const { page, button } = armed_review();
  page.hold_redraw();
  draw_and_wait(page);
  page.pass(APPROVAL_DELAY_MS * 5);
  assert.equal(button.disabled, true, 'rendered, not yet drawn into the window');
  page.shell_redraws();
  page.pass(APPROVAL_DELAY_MS - 1);
  assert.equal(button.disabled, true);
  page.pass(1);
  assert.equal(button.disabled, false);
});

test('a press the page handles after the delay but that began within it never approves', () => {
  const { page, gate } = armed_review();
  draw_and_wait(page);
  const armed = page.now();
  page.fire('pointerdown', { timeStamp: armed - 200 });
  assert.equal(gate.counts({ detail: 1 }), false, 'a click');
  page.fire('pointerup');
  page.fire('keydown', { code: 'Enter', timeStamp: armed - 1 });
  assert.equal(gate.counts({ detail: 0 }), false, 'Return');
  page.release('Enter');
  page.pass(10);
  page.fire('pointerdown', { timeStamp: page.now() });
  assert.equal(gate.counts({ detail: 1 }), true, 'a click begun after it');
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
  page.pass(APPROVAL_DELAY_MS);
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
  page.fire('pointerup');
  page.pass(APPROVAL_DELAY_MS);
  assert.equal(gate.counts({ detail: 1 }), false);
  page.fire('mousedown');
  assert.equal(gate.counts({ detail: 1 }), true);
});

test('a review that replaces another starts its delay again', () => {
  const { page, gate, button } = armed_review();
  draw_and_wait(page);
  assert.equal(button.disabled, false);
  const next = arm_next(gate);
  page.click();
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
  const next = arm_next(gate);
  page.pass(APPROVAL_DELAY_MS / 2);
  assert.equal(next.disabled, true);
  assert.equal(button.disabled, true);
  page.click();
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
  arm_next(gate);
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
    page.click();
    assert.equal(gate.counts({ detail: 1 }), false);
    page.paint();
    page.paint();
    page.pass(APPROVAL_DELAY_MS);
    assert.equal(button.disabled, false);
    page.fire('pointerdown');
    assert.equal(gate.counts({ detail: 1 }), true);
  }
});

// Steps of input on a drawn review, [kind, argument]; each case ends on an input.
const typed = (codes, every_ms) => codes.flatMap((code) => [['wait', every_ms], ['key', code]]);
const clicks = (count, every_ms) => Array.from({ length: count }, () => [['wait', every_ms], ['click']]).flat();
const EMAIL_TAB_PASSWORD = [...'alice.smith@example.com'].map(() => 'KeyA').concat(['Tab', 'KeyH', 'Space', 'KeyP']);

test('input while the button waits starts the delay again; only a quiet delay arms it, and then a press counts', () => {
  const cases = [
    // [what, steps after the review is drawn]
    ['a key just before the delay ends', [['wait', APPROVAL_DELAY_MS - 1], ['key', 'KeyA']]],
    ['a key-up alone, of a key held from before the review', [['wait', APPROVAL_DELAY_MS - 1], ['up', 'Enter']]],
    ['a click just before the delay ends', [['wait', APPROVAL_DELAY_MS - 1], ['click']]],
    ['a form filled in with Tab, a key every 120 ms', typed(EMAIL_TAB_PASSWORD, 120)],
    ['Return after the typing, within a delay of its last key', [...typed(['KeyA', 'Tab'], 120), ['key', 'Enter']]],
    ['a click every 150 ms for 4 s', clicks(27, 150)],
    ['the wheel every 100 ms for 3 s', Array.from({ length: 30 }, () => [['wait', 100], ['wheel']]).flat()],
    ['a press held through the delay, then a click 120 ms after', [
      ['down'], ['wait', APPROVAL_DELAY_MS * 2], ['up'], ['wait', 120], ['click']]],
    ['a key held through the delay, then Return 120 ms after', [
      ['hold', 'Enter'], ['wait', APPROVAL_DELAY_MS * 2], ['up', 'Enter'], ['wait', 120], ['key', 'Enter']]],
  ];
  for (const [what, steps] of cases) {
    const { page, gate, button } = armed_review();
    draw_and_wait(page);
    assert.equal(button.disabled, false, what);
    // The delay starts again for the steps: a fresh review.
    const next = arm_next(gate);
    page.paint();
    page.paint();
    const act = {
      wait: (ms) => page.pass(ms),
      key: (code) => {
        page.press(code);
        assert.equal(gate.counts({ detail: 0 }), false, `${what}: ${code}`);
        page.pass(PRESS_MS);
        page.release(code);
      },
      hold: (code) => page.press(code),
      up: (code) => (code === undefined ? page.fire('pointerup') : page.release(code)),
      down: () => page.fire('pointerdown'),
      wheel: () => page.fire('wheel'),
      click: () => {
        page.click();
        assert.equal(gate.counts({ detail: 1 }), false, `${what}: a click`);
      },
    };
    for (const [kind, argument] of steps) {
      act[kind](argument);
      assert.equal(next.disabled, true, `${what}: armed during the input`);
    }
    page.pass(APPROVAL_DELAY_MS - 1);
    assert.equal(next.disabled, true, `${what}: armed before a whole quiet delay`);
    page.pass(1);
    assert.equal(next.disabled, false, `${what}: not armed after a quiet delay`);
    page.click();
    assert.equal(gate.counts({ detail: 1 }), true, `${what}: a click after arming`);
    page.press('Enter');
    assert.equal(gate.counts({ detail: 0 }), true, `${what}: Return after arming`);
  }
});

test('once armed, input no longer holds the button back', () => {
  const { page, gate, button } = armed_review();
  draw_and_wait(page);
  page.press('Tab');
  page.release('Tab');
  page.pass(120);
  page.press('Enter');
  assert.equal(button.disabled, false);
  assert.equal(gate.counts({ detail: 0 }), true);
});

test('pointer motion alone does not hold the button back', () => {
  const { page, button } = armed_review();
  page.show();
  page.paint();
  page.paint();
  for (let moved = 0; moved < APPROVAL_DELAY_MS; moved += 50) {
    page.pass(50);
    page.fire('pointermove', { buttons: 0 });
    page.fire('mousemove', { buttons: 0 });
  }
  assert.equal(button.disabled, false);
});

test('once armed, a press counts only when no other button and no key is held', () => {
  const cases = [
    // [what, events before the press, the press's own state, a click (else Return), counts]
    ['a plain click', [], {}, true, true],
    ['a plain Return', [], {}, false, true],
    ['a click with Shift held since the market page', [], { modifiers: ['Shift'] }, true, false],
    ['a click with Control held', [], { modifiers: ['Control'] }, true, false],
    ['Return with Shift held since the market page', [], { modifiers: ['Shift'] }, false, false],
    ['Return with AltGr held', [], { modifiers: ['AltGraph'] }, false, false],
    ['a click with the secondary button held since the market page', [], { buttons: 3 }, true, false],
    ['Return with a button held since the market page', [['mousemove', { buttons: 1 }]], {}, false, false],
    ['a click with a key held on the review', [['keydown', { code: 'KeyA' }]], {}, true, false],
    ['Return with a key held on the review', [['keydown', { code: 'KeyA' }]], {}, false, false],
  ];
  for (const [what, before, state, click, expected] of cases) {
    const { page, gate, button } = armed_review();
    draw_and_wait(page);
    assert.equal(button.disabled, false, what);
    for (const [type, event] of before) page.fire(type, event);
    if (click) {
      page.fire('pointerdown', state);
      page.fire('mousedown', state);
    } else {
      page.fire('keydown', { code: 'Enter', ...state });
    }
    assert.equal(gate.counts({ detail: click ? 1 : 0 }), expected, what);
  }
});

test('a button or key held since the market page and released on the screen starts the delay again, armed or not', () => {
  const cases = [
    // [what, the release's events, fired on a review armed or still waiting]
    ['a button released, armed', [['pointerup'], ['mouseup']], true],
    ['Shift released, armed', [['keyup', { code: 'ShiftLeft' }]], true],
    ['a button released, waiting', [['pointerup'], ['mouseup']], false],
  ];
  for (const [what, release, armed] of cases) {
    const { page, gate, button } = armed_review();
    page.show();
    page.paint();
    page.paint();
    page.pass(armed ? APPROVAL_DELAY_MS : APPROVAL_DELAY_MS - 1);
    assert.equal(button.disabled, !armed, what);
    for (const [type, event] of release) page.fire(type, event);
    page.pass(100);
    assert.equal(button.disabled, true, `${what}: armed right after the release`);
    page.click();
    assert.equal(gate.counts({ detail: 1 }), false, `${what}: a click 100 ms after the release`);
    page.pass(APPROVAL_DELAY_MS);
    assert.equal(button.disabled, false, `${what}: a quiet delay after`);
    page.click();
    assert.equal(gate.counts({ detail: 1 }), true, `${what}: a click once armed again`);
  }
});
