import assert from 'node:assert/strict';
import { test } from 'node:test';

import { create_window_calls } from '../../../../web/wallet/ui/window_calls.js';

const settle = () => new Promise((resolve) => setImmediate(resolve));

// A shell whose answers the test gives by hand, and a window whose frames it runs.
function fake_shell() {
  const sent = [];
  const answers = [];
  const frames = [];
  const invoke = (command, args) => {
    sent.push(`${command} ${JSON.stringify(args)}`);
    return new Promise((resolve, reject) => answers.push({ resolve, reject }));
  };
  const window = { requestAnimationFrame: (callback) => frames.push(callback) };
  const paint = () => {
    for (const frame of frames.splice(0)) frame();
  };
  return { sent, answers, paint, calls: create_window_calls(invoke, window) };
}

test('protection and visibility calls reach the shell one at a time, in order, past failures', async () => {
  const { sent, answers, paint, calls } = fake_shell();
  const off = calls.set_protection(false);
  const on = calls.set_protection(true);
  const hide = calls.hide();
  paint();
  paint();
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

test('a hide waits for two frames of the cleared page, and a show asked for meanwhile keeps the popover up', async () => {
  const cases = [
    // [what, a protection call still answering first, frames before the show, a show, frames after it, sent]
    ['no show', false, 2, false, 0, ['wallet_visible {"visible":false}']],
    ['one frame only', false, 1, false, 0, []],
    ['a show before the frames', false, 0, true, 2, ['wallet_visible {"visible":true}']],
    ['a show after the frames, before the hide had its turn', true, 2, true, 0,
      ['wallet_protection {"protected":true}', 'wallet_visible {"visible":true}']],
  ];
  for (const [what, busy, before, shown, after, expected] of cases) {
    const { sent, answers, paint, calls } = fake_shell();
    if (busy) calls.set_protection(true);
    calls.hide();
    for (let i = 0; i < before; i += 1) paint();
    await settle();
    if (shown) calls.show();
    for (let i = 0; i < after; i += 1) paint();
    for (let i = 0; i < 4; i += 1) {
      await settle();
      for (const answer of answers.splice(0)) answer.resolve(null);
    }
    assert.deepEqual(sent, expected, what);
  }
});

test('when_shown waits for the answer of the latest show, not of one that a hide followed', async () => {
  const { answers, paint, calls } = fake_shell();
  const seen = [];
  calls.when_shown(() => seen.push('early'));
  calls.show();
  calls.hide();
  calls.when_shown(() => seen.push('after the hide'));
  await settle();
  answers.shift().resolve(null);
  await settle();
  assert.deepEqual(seen, [], 'the answer of a show that a hide followed');

  paint();
  paint();
  await settle();
  answers.shift().resolve(null);
  calls.show();
  await settle();
  answers.shift().resolve(null);
  await settle();
  assert.deepEqual(seen, ['early', 'after the hide']);
  calls.when_shown(() => seen.push('while shown'));
  assert.deepEqual(seen, ['early', 'after the hide', 'while shown'], 'at once while shown');
});

test('when_redrawn asks the shell to show the popover again and answers after it, unless a hide came', async () => {
  const cases = [
    // [what, a hide before the ask, a hide while the ask waits its turn, sent after the first show, seen]
    ['shown', false, false, ['wallet_visible {"visible":true}'], ['redrawn']],
    ['hidden before', true, false, ['wallet_visible {"visible":false}'], []],
    ['hidden while waiting', false, true, [], []],
  ];
  for (const [what, hide_before, hide_after, expected, expected_seen] of cases) {
    const { sent, answers, paint, calls } = fake_shell();
    const seen = [];
    calls.show();
    await settle();
    if (hide_before) calls.hide();
    paint();
    paint();
    await settle();
    calls.when_redrawn(() => seen.push('redrawn'));
    if (hide_after) calls.hide();
    for (let i = 0; i < 3; i += 1) {
      await settle();
      for (const answer of answers.splice(0)) answer.resolve(null);
    }
    assert.deepEqual(sent.slice(1, 1 + expected.length), expected, what);
    if (hide_after) assert.ok(!sent.slice(1).includes('wallet_visible {"visible":true}'), what);
    assert.deepEqual(seen, expected_seen, what);
  }
});
