import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { create_contract_approvals } from '../../web/wallet/contracts.js';
import { create_wallet_page } from '../../web/wallet/page.js';
import { trade_abi } from '../../web/wallet/trade.js';
import { prepare_trade_review } from '../../web/wallet/trade_step.js';
import {
  ADDRESS,
  MARKER_KEY,
  PHRASE,
  VAULT_KEY,
  memory_shell,
  start_anvil,
  test_account,
  viem,
} from './wallet_support.mjs';
import { chain_client_of, confirm_review, place_runtime, trades } from './wallet_trade_chain.mjs';

const UNVERIFIED = { message: 'This trade could not be verified. Refresh the market and try again.' };
const MANIFEST_ERROR = {
  code: -32602,
  message: 'Contract approvals could not be verified. Refresh the market and try again.',
};
const CANCELLED = { code: 4001, message: 'Wallet request cancelled.' };
const PRICE = 2n * 10n ** 15n;

let anvil;
let client;
let runtime;
before(async () => {
  anvil = await start_anvil();
  client = chain_client_of(anvil);
  runtime = await place_runtime(client, 20);
});
after(() => anvil?.stop());

// A trade step over a shell whose `wallet_contracts` answers come from `revisions` in turn (a
// number is a revision of the runtime, anything else is thrown); the dialog records its reviews.
function trade_step(transaction, { revisions = [1, 1], approvals } = {}) {
  const loads = [...revisions];
  const shell = memory_shell({
    overrides: {
      wallet_contracts: () => {
        const revision = loads.length > 1 ? loads.shift() : loads[0];
        if (typeof revision !== 'number') throw revision;
        return { revision, expiresAt: Math.floor(Date.now() / 1000) + 600, runtimes: [runtime] };
      },
    },
  });
  const account = test_account();
  const session = { account, reviews: [], answer: async () => {} };
  const step = prepare_trade_review({
    transaction,
    account,
    epoch: 0,
    approvals: approvals ?? create_contract_approvals((command, args) => shell.invoke(command, args)),
    chain_client: client,
    review_request: (record) => {
      session.reviews.push(record);
      return session.answer(record);
    },
    refresh_context: async () => shell.context,
    current_account: () => session.account,
  });
  return { step, shell, session };
}

test('a verified buy or opening is approved without a dialog after a second contracts load', async () => {
  for (const transaction of [
    trades.buySealed(runtime, PRICE),
    trades.buyAndOpen(runtime, PRICE, PRICE + 10n ** 15n),
    trades.openSealed(runtime, 10n ** 15n),
  ]) {
    const { step, shell, session } = trade_step(transaction);
    await (await step)(confirm_review());
    assert.deepEqual(session.reviews, []);
    assert.equal(shell.named('wallet_contracts').length, 2);
  }
});

test('buys and openings that fail are refused without a dialog', async () => {
  const refusals = [
    ['value off by one wei', trades.buySealed(runtime, PRICE, PRICE + 1n), {}],
    ['revision changed between the loads', trades.buySealed(runtime, PRICE), { revisions: [1, 2] }],
  ];
  for (const [name, transaction, options] of refusals) {
    const { step, session } = trade_step(transaction, options);
    await assert.rejects((await step)(confirm_review()), UNVERIFIED, name);
    assert.deepEqual(session.reviews, [], name);
  }
  const elsewhere = { ...trades.buySealed(runtime, PRICE), to: runtime.pool };
  const { step, session, shell } = trade_step(elsewhere);
  await assert.rejects(step, UNVERIFIED, 'a buy to no market is refused before any review');
  assert.deepEqual(session.reviews, []);
  assert.equal(shell.named('wallet_contracts').length, 1);
});

test('a revision change between the loads empties the code-hash cache', async () => {
  const approvals = create_contract_approvals(async () => ({
    revision: approvals.contracts_revision_seen + 1,
    expiresAt: Math.floor(Date.now() / 1000) + 600,
    runtimes: [runtime],
  }));
  const { step } = trade_step(trades.buySealed(runtime, PRICE), { approvals });
  await assert.rejects((await step)(confirm_review()), UNVERIFIED);
  assert.equal(approvals.code_hash_cache.size, 0);
  assert.equal(approvals.contracts_revision_seen, 2);
});

test('a session change during the step cancels even a verified trade; a failed second load fails it', async () => {
  const changes = [
    ['the epoch moved', ({ shell }) => (shell.context.epoch = 1)],
    ['the market is not active', ({ shell }) => (shell.context.active = false)],
    ['another account', ({ session }) => (session.account = { address: viem.getAddress(`0x${'ab'.repeat(20)}`) })],
    ['no account', ({ session }) => (session.account = null)],
  ];
  for (const [name, change] of changes) {
    const made = trade_step(trades.buySealed(runtime, PRICE));
    const review = await made.step;
    change(made);
    await assert.rejects(review(confirm_review()), CANCELLED, name);
  }
  const { step } = trade_step(trades.buySealed(runtime, PRICE), { revisions: [1, MANIFEST_ERROR] });
  await assert.rejects((await step)(confirm_review()), (reason) => reason === MANIFEST_ERROR);
});

test('a sale to a market is confirmed as a sale with its quantity first', async () => {
  const sell_sealed = {
    ...trades.sell(runtime),
    data: viem.encodeFunctionData({
      abi: trade_abi,
      functionName: 'sellSealed',
      args: [3n, 4, 0n, 0n, ADDRESS],
    }),
  };
  for (const [transaction, quantity] of [
    [trades.sell(runtime), '1'],
    [sell_sealed, '4'],
  ]) {
    const { step, session } = trade_step(transaction);
    const review = confirm_review('5 ETH');
    await (await step)(review);
    assert.deepEqual(session.reviews, [
      { ...review, title: 'Confirm sale', rows: [{ label: 'QUANTITY', value: quantity }, ...review.rows] },
    ]);
  }
  const { step, session } = trade_step(trades.sell(runtime));
  session.answer = async () => {
    throw new Error('Wallet request cancelled.');
  };
  await assert.rejects((await step)(confirm_review()), { message: 'Wallet request cancelled.' });
});

test('other reviews and other transactions get the normal review unchanged', async () => {
  const unchanged = [
    [
      'a buy under a replacement review',
      trades.buySealed(runtime, PRICE),
      confirm_review('1 ETH', 'REPLACE UNCONFIRMED TRANSACTION'),
    ],
    ['a sale under a retry review', trades.sell(runtime), confirm_review('1 ETH', 'RETRY TRANSACTION')],
    ['a plain transfer', { from: ADDRESS, to: runtime.market, value: '0x1' }, confirm_review('1 ETH')],
    ['a sale elsewhere', { ...trades.sell(runtime), to: ADDRESS }, confirm_review('1 ETH')],
  ];
  for (const [name, transaction, review] of unchanged) {
    const { step, session } = trade_step(transaction);
    await (await step)(review);
    assert.deepEqual(session.reviews, [review], name);
  }
});

test('without contracts every buy is refused and a sale gets the normal review', async () => {
  for (const transaction of [trades.buySealed(runtime, PRICE), trades.openSealed(runtime, 10n ** 15n)]) {
    const { step } = trade_step(transaction, { revisions: [MANIFEST_ERROR] });
    await assert.rejects(step, UNVERIFIED);
  }
  const { step, session } = trade_step(trades.sell(runtime), { revisions: [MANIFEST_ERROR] });
  await (await step)(confirm_review());
  assert.deepEqual(session.reviews, [confirm_review()]);
});

test('the channel refuses an invalid buy with -32000 and no dialog; without an account it loads nothing', async () => {
  const connected = { [VAULT_KEY]: JSON.stringify({ kind: 'mnemonic', value: PHRASE }), [MARKER_KEY]: '1' };
  for (const [items, expected, loads] of [
    [connected, { code: -32000, ...UNVERIFIED }, 1],
    [{}, { code: 4100, message: 'Log in to your wallet first.' }, 0],
  ]) {
    const shell = memory_shell({ items });
    const reviews = [];
    const page = create_wallet_page({
      shell,
      rpc_url: anvil.url,
      ui: () => ({
        open_wallet: async () => ADDRESS,
        review_request: async (record) => reviews.push(record),
        show_screen: () => {},
      }),
    });
    await page.start();
    shell.calls.length = 0;
    const params = [trades.buySealed(runtime, PRICE)];
    await page.handle_wallet_message({ id: 1, epoch: 0, method: 'eth_sendTransaction', params });
    assert.deepEqual(shell.named('wallet_result')[0].args.failure, expected);
    assert.equal(shell.named('wallet_contracts').length, loads);
    assert.deepEqual(shell.named('wallet_visible'), []);
    assert.deepEqual(reviews, []);
  }
});
