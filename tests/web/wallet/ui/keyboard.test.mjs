import assert from 'node:assert/strict';
import { test } from 'node:test';

import { focus_step, in_focus_cycle, install_keyboard } from '../../../../web/wallet/ui/keyboard.js';

const element = (tagName, { disabled = false, tabIndex = 0, attributes = {} } = {}) => ({
  tagName,
  disabled,
  tabIndex,
  getAttribute: (name) => attributes[name] ?? null,
  focused: 0,
  focus() {
    this.focused += 1;
  },
});

test('the focus cycle takes enabled buttons in the tab order, text areas, inputs, summaries and boxes put in it', () => {
  const cases = [
    [element('BUTTON'), true],
    [element('BUTTON', { disabled: true }), false],
    [element('BUTTON', { tabIndex: -1 }), false],
    [element('TEXTAREA'), true],
    [element('INPUT'), true],
    [element('INPUT', { disabled: true }), true],
    [element('SUMMARY'), true],
    [element('A'), false],
    [element('PRE'), false],
    [element('PRE', { attributes: { tabindex: '0' } }), true],
  ];
  for (const [candidate, expected] of cases) {
    assert.equal(in_focus_cycle(candidate), expected, JSON.stringify(candidate));
  }
});

test('Tab wraps from the last to the first, Shift+Tab from the first or from outside to the last', () => {
  const [first, middle, last, outside] = ['BUTTON', 'INPUT', 'BUTTON', 'BUTTON'].map((tag) => element(tag));
  const cycle = [first, middle, last];
  const cases = [
    [last, false, first],
    [first, false, null],
    [middle, false, null],
    [outside, false, null],
    [first, true, last],
    [outside, true, last],
    [null, true, last],
    [middle, true, null],
    [last, true, null],
  ];
  for (const [active, backwards, expected] of cases) {
    assert.equal(focus_step(cycle, active, backwards), expected);
  }
  assert.equal(focus_step([], first, false), null);
});

// A document with one key-down listener and the given elements in document order.
function keyboard_page(elements, state) {
  const page = {
    listener: null,
    activeElement: null,
    addEventListener(type, listener) {
      assert.equal(type, 'keydown');
      page.listener = listener;
    },
    querySelectorAll: () => elements,
    press(key, shiftKey = false, code = key) {
      const event = { key, code, shiftKey, prevented: false, preventDefault: () => (event.prevented = true) };
      page.listener(event);
      return event;
    },
  };
  install_keyboard(page, state);
  return page;
}

test('Escape always prevents its default and ends the open dialog', () => {
  let cancelled = 0;
  const state = { modal_open: true, cancel_modal: () => (cancelled += 1) };
  const page = keyboard_page([], state);
  assert.equal(page.press('Escape').prevented, true);
  assert.equal(cancelled, 1);

  Object.assign(state, { modal_open: false, cancel_modal: null });
  assert.equal(page.press('Escape').prevented, true);
});

test('Tab moves the focus only while a dialog is open', () => {
  const close = element('BUTTON');
  const scrim = element('BUTTON', { tabIndex: -1 });
  const approve = element('BUTTON');
  const disabled = element('BUTTON', { disabled: true });
  const state = { modal_open: true, cancel_modal: () => {} };
  const page = keyboard_page([scrim, close, approve, disabled], state);

  page.activeElement = approve;
  const wrapped = page.press('Tab');
  assert.equal(wrapped.prevented, true);
  assert.equal(close.focused, 1);

  page.activeElement = close;
  assert.equal(page.press('Tab', true).prevented, true);
  assert.equal(approve.focused, 1);

  assert.equal(page.press('Tab').prevented, false);

  state.modal_open = false;
  page.activeElement = approve;
  assert.equal(page.press('Tab').prevented, false);
  assert.equal(close.focused, 1);
});

test('Tab is known by its physical key: WebKitGTK reports Shift+Tab as "Unidentified"', () => {
  const close = element('BUTTON');
  const approve = element('BUTTON');
  const page = keyboard_page([close, approve], { modal_open: true, cancel_modal: () => {} });
  const cases = [
    // [focused, key, code, shift, moved to]
    [close, 'Unidentified', 'Tab', true, approve],
    [approve, 'Unidentified', 'Tab', false, close],
    [close, 'Tab', 'Tab', true, approve],
    [close, 'Unidentified', 'KeyQ', true, null],
  ];
  for (const [focused, key, code, shift, target] of cases) {
    const before = [close.focused, approve.focused];
    page.activeElement = focused;
    const event = page.press(key, shift, code);
    assert.equal(event.prevented, target !== null, `${key} ${code}`);
    if (target !== null) assert.equal(target.focused, before[target === close ? 0 : 1] + 1);
  }
});
