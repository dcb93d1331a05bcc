import assert from 'node:assert/strict';
import { test } from 'node:test';

import { create_window_calls } from '../../../../web/wallet/ui/window_calls.js';

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('protection and visibility calls reach the shell one at a time, in order, past failures', async () => {
  const sent = [];
  const answers = [];
  const invoke = (command, args) => {
    sent.push(`${command} ${JSON.stringify(args)}`);
    return new Promise((resolve, reject) => answers.push({ resolve, reject }));
  };
  const calls = create_window_calls(invoke);
  const off = calls.set_protection(false);
  const on = calls.set_protection(true);
  const hide = calls.set_visible(false);
  await settle();
  assert.deepEqual(sent, ['wallet_protection {"protected":false}']);

  answers[0].reject({ code: 4001, message: 'Wallet request cancelled.' });
  await assert.rejects(off);
  await settle();
  assert.equal(sent.length, 2);
  assert.equal(sent[1], 'wallet_protection {"protected":true}');

  answers[1].resolve(null);
  assert.equal(await on, null);
  await settle();
  assert.deepEqual(sent.slice(2), ['wallet_visible {"visible":false}']);
  answers[2].resolve(null);
  await hide;
});
