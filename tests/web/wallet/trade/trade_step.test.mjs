import { test } from 'node:test';
import assert from 'node:assert/strict';

import { create_contract_approvals } from '../../../../web/wallet/trade/contracts.js';
import { trade_abi } from '../../../../web/wallet/trade/market_trades.js';
import { FOREIGN_RECIPIENT_WARNING, prepare_trade_review } from '../../../../web/wallet/trade/trade_step.js';
import { ADDRESS, CONNECTED_ITEMS, memory_shell, shell_session, viem } from '../support.mjs';
import { confirm_review, contracts_answer, replacement_review, retry_review, trade_chain, trades } from './trade_chain.mjs';

const UNVERIFIED = { message: 'This trade could not be verified. Refresh the market and try again.' };
const MANIFEST_ERROR = {
  code: -32602,
  message: 'Contract approvals could not be verified. Refresh the market and try again.',
};
const CANCELLED = { code: 4001, message: 'Wallet request cancelled.' };
const PRICE = 2n * 10n ** 15n;

const chain = trade_chain(20);

// A trade step over a page session of a shell whose `wallet_contracts` answers come from
// `revisions` in turn (a number is a revision of the chain.runtime, anything else is thrown),
// with the test phrase's account connected; the dialog records its reviews.
async function trade_step(transaction, { revisions = [1, 1], approvals } = {}) {
  const loads = [...revisions];
  const shell = memory_shell({
    items: CONNECTED_ITEMS,
    overrides: {
      wallet_contracts: () => {
        const revision = loads.length > 1 ? loads.shift() : loads[0];
        if (typeof revision !== 'number') throw revision;
        return contracts_answer([chain.runtime], revision);
      },
    },
  });
  const { session } = shell_session(shell);
  await session.restore();
  const dialog = { reviews: [], answer: async () => {} };
  const step = prepare_trade_review({
    transaction,
    account: session.current_account,
    epoch: 0,
    session,
    approvals: approvals ?? create_contract_approvals((command, args) => shell.invoke(command, args)),
    chain_client: chain.client,
    review_request: (record) => {
      dialog.reviews.push(record);
      return dialog.answer(record);
    },
  });
  return { step, shell, session, dialog };
}

test('a verified buy or opening is approved without a dialog after a second contracts load', async () => {
  for (const transaction of [
    trades.buySealed(chain.runtime, PRICE),
    trades.buyAndOpen(chain.runtime, PRICE, PRICE + 10n ** 15n),
    trades.openSealed(chain.runtime, 10n ** 15n),
  ]) {
    const { step, shell, dialog } = await trade_step(transaction);
    await (await step)(confirm_review());
    assert.deepEqual(dialog.reviews, []);
    assert.equal(shell.named('wallet_contracts').length, 2);
  }
});

test('buys and openings that fail are refused without a dialog', async () => {
  const refusals = [
    ['value off by one wei', trades.buySealed(chain.runtime, PRICE, PRICE + 1n), {}],
    ['revision changed between the loads', trades.buySealed(chain.runtime, PRICE), { revisions: [1, 2] }],
  ];
  for (const [name, transaction, options] of refusals) {
    const { step, dialog } = await trade_step(transaction, options);
    await assert.rejects((await step)(confirm_review()), UNVERIFIED, name);
    assert.deepEqual(dialog.reviews, [], name);
  }
  const elsewhere = { ...trades.buySealed(chain.runtime, PRICE), to: chain.runtime.pool };
  const { step, dialog, shell } = await trade_step(elsewhere);
  await assert.rejects(step, UNVERIFIED, 'a buy to no market is refused before any review');
  assert.deepEqual(dialog.reviews, []);
  assert.equal(shell.named('wallet_contracts').length, 1);
});

test('a revision change between the loads empties the code-hash cache', async () => {
  const approvals = create_contract_approvals(async () =>
    contracts_answer([chain.runtime], approvals.contracts_revision_seen + 1),
  );
  const { step } = await trade_step(trades.buySealed(chain.runtime, PRICE), { approvals });
  await assert.rejects((await step)(confirm_review()), UNVERIFIED);
  assert.equal(approvals.code_hash_cache.size, 0);
  assert.equal(approvals.contracts_revision_seen, 2);
});

test('a session change during the step cancels even a verified trade; a failed second load fails it', async () => {
  const changes = [
    ['the epoch moved', ({ shell }) => (shell.context.epoch = 1)],
    ['the market is not active', ({ shell }) => (shell.context.active = false)],
    ['a cancel', ({ session }) => session.cancel(1)],
    ['another account', ({ session }) => session.connect({ kind: 'privateKey', value: `0x${'ab'.repeat(32)}` })],
    ['no account', ({ session }) => session.disconnect()],
  ];
  for (const [name, change] of changes) {
    const made = await trade_step(trades.buySealed(chain.runtime, PRICE));
    const review = await made.step;
    await change(made);
    await assert.rejects(review(confirm_review()), CANCELLED, name);
  }
  const { step } = await trade_step(trades.buySealed(chain.runtime, PRICE), { revisions: [1, MANIFEST_ERROR] });
  await assert.rejects((await step)(confirm_review()), (reason) => reason === MANIFEST_ERROR);
});

test('a sale to a market is confirmed as a sale with its quantity, minimum proceeds and recipient first', async () => {
  const OTHER = viem.getAddress(`0x${'cd'.repeat(20)}`);
  const sale = (functionName, args) => ({
    ...trades.sell(chain.runtime),
    data: viem.encodeFunctionData({ abi: trade_abi, functionName, args }),
  });
  const rows = [
    ['sell to the wallet', sale('sell', [9n, 10n ** 18n, 1n, 0n, ADDRESS]), ['1', '1 ETH', ADDRESS]],
    ['sell to a lower-case own address', sale('sell', [9n, 0n, 1n, 0n, ADDRESS.toLowerCase()]), ['1', '0 ETH', ADDRESS]],
    [
      'sellSealed to another address',
      sale('sellSealed', [3n, 4, 15n * 10n ** 14n, 0n, OTHER]),
      ['4', '0.0015 ETH', `${OTHER}\n${FOREIGN_RECIPIENT_WARNING}`],
    ],
  ];
  for (const [name, transaction, [quantity, proceeds, recipient]] of rows) {
    const { step, dialog } = await trade_step(transaction);
    const review = confirm_review('5 ETH');
    await (await step)(review);
    const first = [
      { label: 'QUANTITY', value: quantity },
      { label: 'MINIMUM PROCEEDS', value: proceeds },
      { label: 'RECIPIENT', value: recipient },
    ];
    assert.deepEqual(dialog.reviews, [{ ...review, title: 'Confirm sale', rows: [...first, ...review.rows] }], name);
  }
  const { step, dialog } = await trade_step(trades.sell(chain.runtime));
  dialog.answer = async () => {
    throw new Error('Wallet request cancelled.');
  };
  await assert.rejects((await step)(confirm_review()), { message: 'Wallet request cancelled.' });
});

test('other reviews and other transactions get the normal review unchanged', async () => {
  const unchanged = [
    [
      'a buy under a replacement review',
      trades.buySealed(chain.runtime, PRICE),
      replacement_review('1 ETH'),
    ],
    ['a sale under a retry review', trades.sell(chain.runtime), retry_review('1 ETH')],
    ['a plain transfer', { from: ADDRESS, to: chain.runtime.market, value: '0x1' }, confirm_review('1 ETH')],
    ['a sale elsewhere', { ...trades.sell(chain.runtime), to: ADDRESS }, confirm_review('1 ETH')],
  ];
  for (const [name, transaction, review] of unchanged) {
    const { step, dialog } = await trade_step(transaction);
    await (await step)(review);
    assert.deepEqual(dialog.reviews, [review], name);
  }
});

test('without contracts every buy is refused and a sale gets the normal review', async () => {
  for (const transaction of [trades.buySealed(chain.runtime, PRICE), trades.openSealed(chain.runtime, 10n ** 15n)]) {
    const { step } = await trade_step(transaction, { revisions: [MANIFEST_ERROR] });
    await assert.rejects(step, UNVERIFIED);
  }
  const { step, dialog } = await trade_step(trades.sell(chain.runtime), { revisions: [MANIFEST_ERROR] });
  await (await step)(confirm_review());
  assert.deepEqual(dialog.reviews, [confirm_review()]);
});
