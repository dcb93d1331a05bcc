import assert from 'node:assert/strict';
import { test } from 'node:test';

import { page_error } from '../../../../web/wallet/base/errors.js';
import { parse_wallet_secret } from '../../../../web/wallet/account/vault.js';
import { create_account_screens } from '../../../../web/wallet/ui/account_screens.js';
import { create_screen_kit } from '../../../../web/wallet/ui/screen.js';
import { create_transfer_screens } from '../../../../web/wallet/ui/transfer.js';
import { deferred, PHRASE, settle, test_account } from '../support.mjs';
import { fake_document, find, press_key } from './fake_dom.mjs';

const DESTINATION = '0xde0B295669a9FD93d5F28D9Ec85E40f4cb697BAe';

// The screen kit over a document of its own; `gate` is never asked here (no approving buttons).
function screen_kit() {
  const document = fake_document();
  const kit = create_screen_kit({
    document,
    profile: { close() {} },
    window_calls: { set_protection: async () => null },
    gate: {},
  });
  return { document, kit, content: document.getElementById('content') };
}

// The transfer form over `send_transaction`; `sent` counts the sends it asked for.
function transfer_form(send_transaction = async () => `0x${'12'.repeat(32)}`) {
  const { document, kit, content } = screen_kit();
  const sent = [];
  const { show_transfer } = create_transfer_screens({
    kit,
    session: { current_epoch: 1 },
    hold_step: () => () => {},
    account_of: test_account,
  }, {
    send_transaction: (...args) => {
      sent.push(args[0]);
      return send_transaction(...args);
    },
    acknowledge_transfer: async () => null,
  });
  show_transfer(null, () => {}, async () => {});
  const to = document.getElementById('transfer-to');
  const amount = document.getElementById('transfer-amount');
  const button = find(content, 'button', 'Review transfer');
  return { document, content, to, amount, button, sent };
}

// The error line under each field, and the error at the screen's foot.
const errors_of = ({ document, to, amount }) => ({
  to: [to.nextElementSibling.textContent, to.getAttribute('aria-invalid')],
  amount: [amount.nextElementSibling.textContent, amount.getAttribute('aria-invalid')],
  foot: document.getElementById('error')?.textContent ?? null,
});

const NONE = ['', null];
const marked = (message) => [message, 'true'];

test('a form error stands under the field it is about and marks it; other failures stand at the foot', async () => {
  const unresolved = page_error('Transaction outcome is unresolved.', -32003);
  const cases = [
    ['0x12', '1', { to: marked('Enter a valid Ethereum address.'), amount: NONE, foot: null }],
    [test_account().address, '1', { to: marked('Choose a different destination wallet.'), amount: NONE, foot: null }],
    [DESTINATION, '.5', { to: NONE, amount: marked('Enter an ETH amount with up to 18 decimal places.'), foot: null }],
    [DESTINATION, '0', { to: NONE, amount: marked('Enter an amount greater than zero.'), foot: null }],
    [DESTINATION, '1', { to: NONE, amount: NONE, foot: unresolved.message }],
  ];
  for (const [destination, value, expected] of cases) {
    const form = transfer_form(async () => {
      throw unresolved;
    });
    assert.equal(form.to.nextElementSibling.className, 'field-error');
    assert.equal(form.to.getAttribute('aria-describedby'), form.to.nextElementSibling.id);
    form.to.value = destination;
    form.amount.value = value;
    form.button.click();
    await settle();
    assert.deepEqual(errors_of(form), expected, `${destination} ${value}`);
  }
});

test('a form error goes once its field changes or the next attempt starts', async () => {
  const next = deferred();
  const form = transfer_form(() => next.promise);
  form.to.value = DESTINATION;
  form.amount.value = '0';
  form.button.click();
  await settle();
  assert.deepEqual(errors_of(form).amount, marked('Enter an amount greater than zero.'));
  form.amount.dispatchEvent(new Event('input'));
  assert.deepEqual(errors_of(form).amount, NONE);

  // The next attempt starts without the last one's error, whether or not the field changed.
  form.button.click();
  await settle();
  form.amount.value = '1';
  form.button.click();
  assert.deepEqual(errors_of(form), { to: NONE, amount: NONE, foot: null });
  assert.equal(form.content.querySelector('.busy').textContent, 'Working on it…');
  await settle();
  assert.equal(form.sent.length, 1);
  next.resolve(`0x${'12'.repeat(32)}`);
});

// The home dialog's account screens over a kit, with `session.remove` and the vault's store held
// by the test.
function account_screens(held) {
  const { document, kit, content } = screen_kit();
  const calls = [];
  const screens = create_account_screens(
    {
      kit,
      window_calls: { set_protection: async () => null },
      session: { remove: () => (calls.push('remove'), held.promise) },
      vault: { store_wallet_secret: () => (calls.push('store'), held.promise) },
      parse_wallet_secret,
      write_clipboard: async () => {},
    },
    { check_context: async () => {}, connect_step: async () => {}, show_home: async () => {} },
  );
  return { document, content, screens, calls };
}

test('Return in a form\'s last field does what its primary button does', async () => {
  const cases = [
    ['transfer amount', () => transfer_form(), (form) => [form.amount, '1', () => form.sent.length]],
    [
      'remove confirmation',
      () => account_screens(deferred()),
      (run) => {
        run.screens.show_remove();
        return [run.document.getElementById('remove-confirmation'), 'REMOVE', () => run.calls.length];
      },
    ],
  ];
  for (const [name, make, open] of cases) {
    const run = make();
    const [field, value, acted] = open(run);
    if (run.to) run.to.value = DESTINATION;
    field.value = value;
    assert.equal(press_key(field, 'a'), false, name);
    await settle();
    assert.equal(acted(), 0, name);
    assert.equal(press_key(field, 'Enter'), true, name);
    await settle();
    assert.equal(acted(), 1, name);
  }
});

test('a pressed button shows its status line in the same turn, shows that it works, and a second press does nothing', async () => {
  const cases = [
    ['Remove wallet', 'Removing wallet…', (run) => run.screens.show_remove(), 'remove-confirmation', 'REMOVE', 'remove'],
    ['Import wallet', 'Importing wallet…', (run) => run.screens.show_restore(), 'restore-secret', PHRASE, 'store'],
  ];
  for (const [label, status, show, field, value, call] of cases) {
    const held = deferred();
    const run = account_screens(held);
    show(run);
    const input = run.document.getElementById(field);
    const button = find(run.content, 'button', label);
    // A stale error of the last attempt goes with the new one.
    button.click();
    await settle();
    assert.notEqual(input.nextElementSibling.textContent, '', label);
    input.value = value;

    button.click();
    assert.equal(run.content.querySelector('.busy')?.textContent, status, label);
    assert.equal(run.content.querySelector('.busy').getAttribute('role'), 'status', label);
    assert.deepEqual([button.disabled, button.getAttribute('aria-busy')], [true, 'true'], label);
    assert.equal(input.nextElementSibling.textContent, '', label);
    // A click that reaches it while it works, even past its disabled state, runs nothing again.
    button.dispatchEvent(new Event('click'));
    await settle();
    assert.deepEqual(run.calls, [call], label);

    held.resolve();
    await settle();
    await settle();
    assert.equal(run.content.querySelector('.busy'), null, label);
    assert.deepEqual([button.disabled, button.getAttribute('aria-busy')], [false, null], label);
  }
});
