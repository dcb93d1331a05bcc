// eth_sendTransaction and quill_transactionSaved against anvil, through a front that can lose
// the answer of a send. Each test starts from the same chain state.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { define_robinhood_chain } from '../../../../web/wallet/base/chain.js';
import { RECORD_KEY as KEY, chain_fixture } from './chain_front.mjs';
import { ADDRESS, before_signing, next_epoch, test_account, test_provider, viem } from '../support.mjs';

const TO = '0x70997970C51812dc3A010C7d01b50e0d17dc79C8';
const ONE_ETH = '0xde0b6b3a7640000';
const transfer = (changes = {}) => ({ from: ADDRESS, to: TO, value: ONE_ETH, ...changes });
const unresolved = (hash) => ({
  code: -32003,
  message: `Transaction outcome is unresolved. Check ${hash} on this network before retrying. Do not submit a replacement until this hash is reconciled.`,
});
const USED_NONCE = {
  code: -32003,
  message: 'Previous transaction nonce was already used. Check account history and refresh before starting a new transaction.',
};
const SESSION_ENDED = { code: 4001, message: 'Wallet session changed or expired. Try again.' };
const cancelled = () => Object.assign(new Error('Wallet request cancelled.'), { code: 4001 });

describe('sending against anvil', () => {
  const fixture = chain_fixture();
  const { made, stored } = fixture;
  const send = (provider, request = transfer()) => provider.request('eth_sendTransaction', [request]);
  const nonce_of = (address = ADDRESS, blockTag = 'latest') => fixture.read.getTransactionCount({ address, blockTag });
  const titles = (reviews) => reviews.map((review) => review.title);

  // The wallet's own key spends `nonce` outside the wallet, and the block is mined.
  async function spend_nonce_elsewhere(nonce) {
    const wallet = viem.createWalletClient({
      account: test_account(),
      chain: define_robinhood_chain(fixture.anvil.url),
      transport: viem.http(fixture.anvil.url),
    });
    await wallet.sendTransaction({ to: TO, value: 5n, nonce });
    await fixture.test.mine({ blocks: 1 });
  }

  // A transaction sent and left pending (automine off), its answer received.
  async function pending_send(setup) {
    setup ??= await made();
    await fixture.test.setAutomine(false);
    const hash = await send(setup.provider);
    return { ...setup, hash };
  }

  test('a plain transfer: reviewed, recorded before it leaves, mined, acknowledged', async () => {
    const { provider, shell, reviews } = await made();
    let recorded_at_send;
    fixture.front.on_send = () => (recorded_at_send = shell.store.get(KEY));
    const hash = await send(provider);
    const receipt = await fixture.read.waitForTransactionReceipt({ hash });
    assert.equal(receipt.status, 'success');
    const mined = await fixture.read.getTransaction({ hash });
    assert.equal(mined.value, 10n ** 18n);
    assert.equal(mined.to.toLowerCase(), TO.toLowerCase());

    const [review] = reviews;
    const record = stored(shell);
    assert.equal(recorded_at_send, shell.store.get(KEY));
    assert.deepEqual(Object.keys(record), ['hash', 'intent', 'nonce', 'gas', 'maxFeePerGas', 'maxPriorityFeePerGas', 'transaction']);
    assert.equal(record.hash, hash);
    assert.equal(record.nonce, 0);
    assert.equal(record.gas, '0x6270'); // 21,000 and a fifth
    assert.equal(BigInt(record.maxFeePerGas), mined.maxFeePerGas);
    assert.equal(BigInt(record.maxPriorityFeePerGas), mined.maxPriorityFeePerGas);
    assert.deepEqual(record.transaction, { to: TO, value: ONE_ETH, data: '0x' });
    assert.deepEqual(review, {
      title: 'CONFIRM TRANSACTION',
      rows: [
        { label: 'NETWORK', value: 'Robinhood Chain' },
        { label: 'FROM', value: ADDRESS },
        { label: 'TO', value: TO },
        { label: 'AMOUNT', value: '1 ETH' },
        { label: 'MAX NETWORK FEE', value: `${viem.formatEther(25_200n * mined.maxFeePerGas)} ETH` },
      ],
    });

    const acknowledge = (changes) =>
      provider.request('quill_transactionSaved', [{ hash, account: ADDRESS, chainId: '0x1237', ...changes }]);
    assert.equal(await acknowledge({ hash: `0x${'ab'.repeat(32)}` }), null);
    assert.equal(shell.store.has(KEY), true);
    assert.equal(await acknowledge({ hash: hash.toUpperCase().replace('0X', '0x') }), null);
    assert.equal(shell.store.has(KEY), false);
  });

  test('contract data is shown as the detail', async () => {
    const { provider, reviews } = await made();
    await send(provider, transfer({ data: '0xabcd' }));
    assert.equal(reviews[0].detail, 'Contract data\n0xabcd');
  });

  test('a lost answer, then the same request: RECOVER answers the same hash, nothing new is sent', async () => {
    const { provider, shell, reviews } = await made();
    fixture.front.lose_send_answer = true;
    const error = await send(provider).catch((reason) => reason);
    const { hash } = stored(shell);
    assert.deepEqual({ code: error.code, message: error.message }, unresolved(hash));
    fixture.front.lose_send_answer = false;
    // Automine answers the send before its block is mined: until then the review says PENDING.
    await fixture.read.waitForTransactionReceipt({ hash });
    assert.equal(await send(provider), hash);
    assert.deepEqual(reviews[1], {
      title: 'RECOVER TRANSACTION',
      rows: [
        { label: 'NETWORK', value: 'Robinhood Chain' },
        { label: 'TRANSACTION HASH', value: hash },
        { label: 'STATUS', value: 'INCLUDED' },
      ],
      detail:
        'This request matches a previous transaction whose response was interrupted. Continue to return its existing hash. No new transaction will be signed.',
    });
    assert.equal(fixture.front.sent.length, 1);
    assert.equal(await nonce_of(), 1);
    assert.equal(stored(shell).hash, hash);
  });

  test('a dropped transaction, then the same request: RETRY sends the same bytes again', async () => {
    const { provider, shell, hash, reviews } = await pending_send();
    await fixture.test.dropTransaction({ hash });
    assert.equal(await send(provider), hash);
    assert.deepEqual(titles(reviews), ['CONFIRM TRANSACTION', 'RETRY TRANSACTION']);
    const record = stored(shell);
    assert.deepEqual(reviews[1].rows.slice(5), [
      { label: 'ORIGINAL NONCE', value: '0' },
      { label: 'TRANSACTION HASH', value: hash },
    ]);
    assert.equal(
      reviews[1].rows[4].value,
      `${viem.formatEther(BigInt(record.gas) * BigInt(record.maxFeePerGas))} ETH`,
    );
    assert.equal(
      reviews[1].detail,
      'The network has not returned this transaction. Retry only its exact original bytes and nonce. This cannot create a second transaction.\n\nContract data\n0x',
    );
    assert.equal(fixture.front.sent.length, 2);
    assert.equal(fixture.front.sent[1], fixture.front.sent[0]);
    await fixture.test.mine({ blocks: 1 });
    assert.equal(await nonce_of(), 1);
  });

  test('a record holding its hash and intent in upper-case digits is retried all the same', async () => {
    const { provider, shell, hash } = await pending_send();
    await fixture.test.dropTransaction({ hash });
    const upper = (text) => `0x${text.slice(2).toUpperCase()}`;
    const record = stored(shell);
    shell.store.set(KEY, JSON.stringify({ ...record, hash: upper(record.hash), intent: upper(record.intent) }));
    assert.equal(await send(provider), hash);
    assert.equal(fixture.front.sent[1], fixture.front.sent[0]);
  });

  test('an exact retry that signs to another hash sends nothing', async () => {
    const { provider, shell, hash } = await pending_send();
    await fixture.test.dropTransaction({ hash });
    const record = { ...stored(shell), hash: `0x${'ab'.repeat(32)}` };
    shell.store.set(KEY, JSON.stringify(record));
    await assert.rejects(send(provider), {
      message: 'The recorded transaction could not be reproduced. Nothing was submitted.',
    });
    assert.equal(fixture.front.sent.length, 1);
    assert.deepEqual(stored(shell), record);
  });

  test('a different request while the recorded one is pending fails with -32002 naming it', async () => {
    const { provider, shell, hash } = await pending_send();
    await assert.rejects(send(provider, transfer({ value: '0x1' })), {
      code: -32002,
      message: `Wait for pending transaction ${hash} before submitting another transaction on this network.`,
    });
    assert.equal(fixture.front.sent.length, 1);
    assert.equal(stored(shell).hash, hash);
  });

  test('a different request after the recorded one was included: START NEW at a fresh nonce', async () => {
    const { provider, shell, reviews } = await made();
    const first = await send(provider);
    // Automine answers the send before its block is mined: until then the first is pending.
    await fixture.read.waitForTransactionReceipt({ hash: first });
    const second = await send(provider, transfer({ value: '0x1' }));
    assert.notEqual(second, first);
    assert.deepEqual(titles(reviews), ['CONFIRM TRANSACTION', 'START NEW TRANSACTION', 'CONFIRM TRANSACTION']);
    assert.deepEqual(reviews[1].rows, [
      { label: 'PREVIOUS INCLUDED HASH', value: first },
      { label: 'NETWORK', value: 'Robinhood Chain' },
      { label: 'FROM', value: ADDRESS },
    ]);
    assert.equal((await fixture.read.getTransaction({ hash: second })).nonce, 1);
    assert.deepEqual([stored(shell).hash, stored(shell).nonce], [second, 1]);
  });

  test('a nonce used elsewhere while the hash is unknown: RECONCILE USED NONCE clears the record', async () => {
    const answers = { reject: false, reviews: [] };
    const review = async (record) => {
      answers.reviews.push(record);
      if (answers.reject) throw cancelled();
    };
    const { provider, shell, hash } = await pending_send(await made({ review }));
    await fixture.test.dropTransaction({ hash });
    await spend_nonce_elsewhere(0);

    answers.reject = true;
    await assert.rejects(send(provider), { code: 4001 });
    assert.equal(stored(shell).hash, hash);
    answers.reject = false;
    await assert.rejects(send(provider), USED_NONCE);
    assert.equal(shell.store.has(KEY), false);
    assert.deepEqual(answers.reviews.at(-1), {
      title: 'RECONCILE USED NONCE',
      rows: [
        { label: 'NETWORK', value: 'Robinhood Chain' },
        { label: 'ACCOUNT', value: ADDRESS },
        { label: 'LAST ATTEMPT HASH', value: hash },
        { label: 'USED NONCE', value: '0' },
      ],
      detail:
        'The network reports this nonce was already used, but does not identify this attempted hash. An earlier attempt may have won. This does NOT confirm the current request. Continue only to clear its recovery record; nothing will be signed. Check account history and refresh first. A later new transaction can charge you again.',
    });
    assert.equal(fixture.front.sent.length, 1);
  });

  test('a dropped transaction, then a different request: REPLACE at the same nonce with bumped fees', async () => {
    const { provider, shell, hash, reviews } = await pending_send();
    const first = stored(shell);
    await fixture.test.dropTransaction({ hash });
    const replacement = await send(provider, transfer({ value: '0x2' }));
    assert.deepEqual(titles(reviews), ['CONFIRM TRANSACTION', 'REPLACE UNCONFIRMED TRANSACTION']);
    const record = stored(shell);
    assert.equal(record.hash, replacement);
    assert.equal(record.nonce, 0);
    for (const fee of ['maxFeePerGas', 'maxPriorityFeePerGas']) {
      assert.ok(BigInt(record[fee]) >= (BigInt(first[fee]) * 9n) / 8n + 1n, fee);
    }
    const review = reviews[1];
    assert.deepEqual(review.rows.slice(3), [
      { label: 'AMOUNT', value: '0.000000000000000002 ETH' },
      { label: 'MAX NETWORK FEE', value: `${viem.formatEther(BigInt(record.gas) * BigInt(record.maxFeePerGas))} ETH` },
      { label: 'PREVIOUS ATTEMPT HASH', value: hash },
      { label: 'SAME NONCE', value: '0' },
    ]);
    assert.equal(
      review.detail,
      'Replace the previous unconfirmed attempt with these newly reviewed fields and fees at its SAME nonce. Only one attempt can execute; the original may still win the race. This is not confirmation or cancellation of the original transaction.\n\nContract data\n0x',
    );
    await fixture.test.mine({ blocks: 1 });
    assert.equal((await fixture.read.getTransaction({ hash: replacement })).nonce, 0);
    assert.equal(await nonce_of(), 1);
  });

  test('a replacement takes the recorded nonce, not the next free one', async () => {
    const { provider, shell } = await made();
    const lost = { hash: `0x${'ab'.repeat(32)}`, intent: `0x${'cd'.repeat(32)}`, nonce: 3, gas: '0x5208', maxFeePerGas: '0x1', maxPriorityFeePerGas: '0x1' };
    shell.store.set(KEY, JSON.stringify(lost));
    const hash = await send(provider);
    assert.equal(stored(shell).nonce, 3);
    assert.equal(viem.parseTransaction(fixture.front.sent[0]).nonce, 3);
    assert.equal(stored(shell).hash, hash);
  });

  test('a session that ends during a chain read or the signing fails at the next guard: nothing written or sent', async () => {
    const cases = [
      // [where the session ends, the stored record's state]
      ['eth_getTransactionByHash', 'pending'],
      ['eth_getTransactionCount', 'dropped'],
      ['signing', 'none'],
    ];
    for (const [moment, state] of cases) {
      const setup = await made();
      const { provider, session, shell } = setup;
      if (state !== 'none') {
        await fixture.test.setAutomine(false);
        const hash = await send(provider);
        if (state === 'dropped') await fixture.test.dropTransaction({ hash });
      }
      const before = shell.store.get(KEY);
      const sent = fixture.front.sent.length;
      const writes = shell.named('storage_set').length;
      const end_session = () => next_epoch(session);
      fixture.front.before_call = (method) => method === moment && end_session();
      before_signing(session, 'signTransaction', () => moment === 'signing' && end_session());
      await assert.rejects(send(provider, transfer({ value: '0x5' })), SESSION_ENDED, moment);
      assert.equal(shell.store.get(KEY), before, moment);
      assert.equal(fixture.front.sent.length, sent, moment);
      assert.equal(shell.named('storage_set').length, writes, moment);
      fixture.front.before_call = null;
      await fixture.restore();
    }
  });

  test('a session change right after the record write sends nothing and puts the previous record back', async () => {
    for (const before_text of [null, 'previous']) {
      const setup = await made();
      const { provider, session, shell, reviews } = setup;
      if (before_text !== null) {
        // An earlier attempt, dropped: the new request replaces it.
        await fixture.test.setAutomine(false);
        const earlier = await send(provider);
        await fixture.test.dropTransaction({ hash: earlier });
        reviews.length = 0;
      }
      const previous = shell.store.get(KEY);
      const set = shell.commands.storage_set;
      shell.commands.storage_set = (args) => {
        set(args);
        next_epoch(session);
        return null;
      };
      const sent_before = fixture.front.sent.length;
      await assert.rejects(send(provider, transfer({ value: '0x3' })), SESSION_ENDED);
      assert.equal(fixture.front.sent.length, sent_before, 'nothing is sent');
      assert.equal(shell.store.get(KEY), previous, 'the previous record is back');
      await fixture.restore();
    }
  });

  test('a session change after the send fails with 4001, the transaction went out and its record stays', async () => {
    const { provider, session, shell } = await made();
    fixture.front.on_send = () => next_epoch(session);
    await assert.rejects(send(provider), SESSION_ENDED);
    const { hash } = stored(shell);
    assert.equal((await fixture.read.waitForTransactionReceipt({ hash })).status, 'success');
  });

  test('a send the node refuses, or answers with another hash, is unresolved and its record stays', async () => {
    const faults = [
      () =>
        (fixture.front.before_call = async (method) => {
          if (method === 'eth_sendRawTransaction') await fixture.test.setBalance({ address: ADDRESS, value: 0n });
        }),
      () =>
        (fixture.front.answer_call = (method, text) =>
          method === 'eth_sendRawTransaction' ? text.replace(/0x[0-9a-f]{64}/, `0x${'ab'.repeat(32)}`) : text),
    ];
    for (const fault of faults) {
      const { provider, shell } = await made();
      fault();
      const error = await send(provider).catch((reason) => reason);
      const { hash } = stored(shell);
      assert.deepEqual({ code: error.code, message: error.message }, unresolved(hash));
      Object.assign(fixture.front, { before_call: null, answer_call: null });
      await fixture.restore();
    }
  });

  test('the balance must cover the amount and the maximum network fee, exactly', async () => {
    const { provider } = await made();
    await fixture.test.setAutomine(false);
    const fees = await fixture.read.estimateFeesPerGas();
    const cost = 10n ** 18n + 21_000n * fees.maxFeePerGas;
    await fixture.test.setBalance({ address: ADDRESS, value: cost - 1n });
    await assert.rejects(send(provider, transfer({ gas: '0x5208' })), {
      message: 'Add ETH on this network to cover the amount and network fee.',
    });
    await fixture.test.setBalance({ address: ADDRESS, value: cost });
    assert.match(await send(provider, transfer({ gas: '0x5208' })), /^0x[0-9a-f]{64}$/);
  });

  test('of the reads before the review, the first failure in their order is answered, however late', async () => {
    const { provider } = await made();
    const refusal = (method) => JSON.stringify({ jsonrpc: '2.0', id: 1, error: { code: -32000, message: `${method} refused` } });
    // The estimate fails last in time but first in order.
    fixture.front.before_call = (method) => method === 'eth_estimateGas' && new Promise((done) => setTimeout(done, 200));
    fixture.front.answer_call = (method, text) =>
      ['eth_estimateGas', 'eth_getBalance'].includes(method) ? refusal(method) : text;
    await assert.rejects(send(provider), { code: -32000, message: 'eth_estimateGas refused' });
    assert.equal(fixture.front.sent.length, 0);
  });

  test('refusals before anything is signed: gas below the estimate, data too large for recovery', async () => {
    const { provider, shell } = await made();
    await assert.rejects(send(provider, transfer({ gas: '0x5207' })), {
      message: 'Requested gas is below the transaction estimate.',
    });
    await assert.rejects(send(provider, transfer({ data: `0x${'00'.repeat(32_769)}` })), {
      message: 'Transaction data is too large for safe recovery.',
    });
    assert.equal(shell.store.has(KEY), false);
    assert.equal(fixture.front.sent.length, 0);
  });
});

test('quill_transactionSaved refuses a bad acknowledgement before touching the record', async () => {
  const { provider, shell } = await test_provider();
  const hash = `0x${'ab'.repeat(32)}`;
  shell.store.set(KEY, 'kept');
  const good = { hash, account: ADDRESS, chainId: '0x1237' };
  const cases = [
    [['x'], 'Invalid transaction acknowledgement.'],
    [[{ ...good, hash: '0xab' }], 'Invalid transaction acknowledgement.'],
    [[{ ...good, hash: `0x${'a'.repeat(63)}` }], 'Invalid hex data.'],
    [[{ ...good, account: TO }], 'Wallet account does not match this request.'],
    [[{ ...good, chainId: '0x1' }], 'Invalid transaction acknowledgement.'],
    [[{ ...good, chainId: 4663 }], 'Invalid transaction quantity.'],
  ];
  for (const [params, message] of cases) {
    await assert.rejects(provider.request('quill_transactionSaved', params), { message }, JSON.stringify(params));
  }
  assert.equal(shell.store.get(KEY), 'kept');
});
