// quill_transactionJournal and quill_recoverTransaction against anvil.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { RECORD_KEY as KEY, chain_fixture } from './chain_front.mjs';
import { ADDRESS, next_epoch, viem } from '../support.mjs';

const TO = '0x70997970C51812dc3A010C7d01b50e0d17dc79C8';
const transfer = { from: ADDRESS, to: TO, value: '0xde0b6b3a7640000', data: '0xabcd' };
const without_transaction = ({ transaction, ...rest }) => rest;
const NO_UNSIGNED =
  'This older transaction has no unsigned recovery record. Recheck its hash and account history.';

describe('reading and recovering the recovery record against anvil', () => {
  const fixture = chain_fixture();
  const { made, stored } = fixture;
  const read_record = (provider, changes = {}) =>
    provider.request('quill_transactionJournal', [{ account: ADDRESS, chainId: '0x1237', ...changes }]);
  const recover = (provider, broadcast, action, changes = {}) =>
    provider.request('quill_recoverTransaction', [{ account: ADDRESS, chainId: '0x1237', broadcast, action, ...changes }]);

  // A transfer sent and then lost from the pool (automine off): its record stays.
  async function dropped_send(setup) {
    setup ??= await made();
    await fixture.test.setAutomine(false);
    const hash = await setup.provider.request('eth_sendTransaction', [transfer]);
    await fixture.test.dropTransaction({ hash });
    return { ...setup, hash, record: stored(setup.shell) };
  }

  test('the read answers null without a record, else the record as stored', async () => {
    const { provider } = await made();
    assert.equal(await read_record(provider), null);
    const { provider: sender, shell } = await made();
    await sender.request('eth_sendTransaction', [transfer]);
    assert.deepEqual(await read_record(sender), stored(shell));
  });

  test('the read and recovery parameters are checked first', async () => {
    const { provider } = await made();
    const cases = [
      ['quill_transactionJournal', ['x'], 'Invalid transaction recovery request.'],
      ['quill_transactionJournal', [{ account: TO, chainId: '0x1237' }], 'Wallet account does not match this request.'],
      ['quill_transactionJournal', [{ account: ADDRESS, chainId: '0x1' }], 'Recovery chain does not match the wallet.'],
      ['quill_recoverTransaction', [{ account: ADDRESS, chainId: 4663 }], 'Invalid transaction quantity.'],
      ['quill_recoverTransaction', [{ account: ADDRESS, chainId: '0x1237', broadcast: {} }], 'Invalid broadcast receipt.'],
    ];
    for (const [method, params, message] of cases) {
      await assert.rejects(provider.request(method, params), { message }, `${method} ${JSON.stringify(params)}`);
    }
  });

  test('an older record without its unsigned fields is completed from the chain, and the file stays', async () => {
    const { provider, shell } = await made();
    const hash = await provider.request('eth_sendTransaction', [transfer]);
    const older = JSON.stringify(without_transaction(stored(shell)));
    shell.store.set(KEY, older);
    const completed = await read_record(provider);
    assert.deepEqual(completed, {
      ...JSON.parse(older),
      transaction: { to: TO.toLowerCase(), value: '0xde0b6b3a7640000', data: '0xabcd' },
    });
    assert.equal(shell.store.get(KEY), older);
    assert.equal(completed.hash, hash);

    // A record that the node's transaction contradicts (another nonce) is unresolved.
    shell.store.set(KEY, JSON.stringify({ ...JSON.parse(older), nonce: 3 }));
    await assert.rejects(read_record(provider), { code: -32003 });
  });

  test('retry sends the exact recorded bytes again and stores the handed-in record', async () => {
    const { provider, shell, hash, record, reviews } = await dropped_send();
    const handed = await read_record(provider);
    assert.equal(await recover(provider, handed, 'retry'), hash);
    assert.equal(fixture.front.sent.length, 2);
    assert.equal(fixture.front.sent[1], fixture.front.sent[0]);
    assert.deepEqual(stored(shell), record);
    assert.deepEqual(reviews.at(-1), {
      title: 'RETRY EXACT TRANSACTION',
      rows: [
        { label: 'NETWORK', value: 'Robinhood Chain' },
        { label: 'ACCOUNT', value: ADDRESS },
        { label: 'ORIGINAL HASH', value: hash },
        { label: 'SAME NONCE', value: '0' },
        { label: 'TO', value: TO },
        { label: 'AMOUNT', value: '1 ETH' },
        { label: 'MAX NETWORK FEE', value: `${viem.formatEther(BigInt(record.gas) * BigInt(record.maxFeePerGas))} ETH` },
      ],
      detail:
        'Retry the exact original fields, fees and nonce. No new nonce is permitted. An expired contract deadline may revert and still consume gas.\n\nContract data\n0xabcd',
    });
  });

  test('cancel sends a zero-value self-transfer at the recorded nonce with outbidding fees', async () => {
    const { provider, shell, hash, record, reviews } = await dropped_send();
    const cancellation = await recover(provider, record, 'cancel');
    const saved = stored(shell);
    assert.equal(saved.hash, cancellation);
    assert.equal(saved.intent, viem.keccak256(viem.stringToHex(`cancel:${hash}`)));
    assert.deepEqual([saved.nonce, saved.gas, saved.transaction], [0, '0x5208', { to: ADDRESS, value: '0x0', data: '0x' }]);
    for (const fee of ['maxFeePerGas', 'maxPriorityFeePerGas']) {
      assert.ok(BigInt(saved[fee]) >= (BigInt(record[fee]) * 9n) / 8n + 1n, fee);
    }
    await fixture.test.mine({ blocks: 1 });
    const sent = await fixture.read.getTransaction({ hash: cancellation });
    assert.deepEqual([sent.to, sent.value, sent.nonce, sent.gas], [ADDRESS.toLowerCase(), 0n, 0, 21_000n]);
    const review = reviews.at(-1);
    assert.equal(review.title, 'CANCEL PENDING TRANSACTION');
    assert.deepEqual(review.rows.slice(4, 6), [
      { label: 'TO', value: ADDRESS },
      { label: 'AMOUNT', value: '0 ETH' },
    ]);
    assert.equal(
      review.detail,
      'Submit a zero-value self-transfer at the SAME nonce with higher fees. Cancellation is NOT guaranteed: the original may win. Only one can execute. Recheck the confirmed result before starting another purchase.',
    );
  });

  test('a cancellation of an older record without unsigned fields uses the stored record', async () => {
    const { provider, shell, record } = await dropped_send();
    shell.store.set(KEY, JSON.stringify(without_transaction(record)));
    await assert.rejects(recover(provider, without_transaction(record), 'retry'), { message: NO_UNSIGNED });
    assert.match(await recover(provider, without_transaction(record), 'cancel'), /^0x[0-9a-f]{64}$/);
    assert.equal(fixture.front.sent.length, 2);
  });

  test('refusals that send nothing and leave the record as it was', async () => {
    const { provider, shell, record } = await dropped_send();
    const text = shell.store.get(KEY);
    const cases = [
      [{ ...record, transaction: { ...record.transaction, value: '0x1' } }, 'retry', 'Recovery record does not reproduce the original hash. Nothing was submitted.'],
      [{ ...record, transaction: { ...record.transaction, data: '0xabce' } }, 'cancel', 'Recovery record does not reproduce the original hash. Nothing was submitted.'],
      [{ ...record, hash: `0x${'ab'.repeat(32)}` }, 'retry', 'A newer transaction needs reconciliation first.'],
      [record, 'resend', 'Invalid transaction recovery action.'],
      [without_transaction(record), 'retry', NO_UNSIGNED],
    ];
    for (const [handed, action, message] of cases) {
      await assert.rejects(recover(provider, handed, action), { message }, message);
      assert.equal(shell.store.get(KEY), text);
    }
    assert.equal(fixture.front.sent.length, 1);
  });

  test('recovery of a nonce the chain has already included is refused', async () => {
    const { provider, shell } = await made();
    await provider.request('eth_sendTransaction', [transfer]);
    await assert.rejects(recover(provider, stored(shell), 'retry'), {
      message: 'This nonce is already included. Recheck the canonical receipt; do not retry or cancel it.',
    });
    assert.equal(fixture.front.sent.length, 1);
  });

  test('a session change right after the recovery record is written sends nothing and puts the record back', async () => {
    const { provider, session, shell, record } = await dropped_send();
    const text = shell.store.get(KEY);
    const set = shell.commands.storage_set;
    shell.commands.storage_set = (args) => {
      set(args);
      next_epoch(session);
      return null;
    };
    await assert.rejects(recover(provider, record, 'cancel'), {
      code: 4001,
      message: 'Wallet session changed or expired. Try again.',
    });
    assert.equal(shell.store.get(KEY), text);
    assert.equal(fixture.front.sent.length, 1);
  });
});
