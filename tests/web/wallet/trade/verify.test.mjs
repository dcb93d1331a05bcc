import { test } from 'node:test';
import assert from 'node:assert/strict';

import { start_trade_reads, verify_trade } from '../../../../web/wallet/trade/market_trades.js';
import { ADDRESS, viem } from '../support.mjs';
import {
  FEE_CAP,
  chain_client_of,
  confirm_review,
  fee_code,
  place_runtime,
  replacement_review,
  set_code,
  trade_chain,
  trades,
} from './trade_chain.mjs';

const chain = trade_chain();

const PRICE = 4n * 10n ** 15n;
const verify_with = (client, transaction, runtimes, { review = confirm_review(), cache = new Set() } = {}) =>
  verify_trade(transaction, ADDRESS, review, start_trade_reads(transaction, ADDRESS, client, cache, runtimes), runtimes);
const verify = (...args) => verify_with(chain.client, ...args);

test('verified buys and openings, and the value, fee and review each must hold', async () => {
  const runtime = await place_runtime(chain.client, 1, { fee: FEE_CAP });
  const dear = await place_runtime(chain.client, 2, { fee: FEE_CAP + 1n });
  const runtimes = [runtime, dear];
  const cases = [
    ['buySealed with value maxEthIn', trades.buySealed(runtime, PRICE), true],
    ['buySealed one wei over', trades.buySealed(runtime, PRICE, PRICE + 1n), false],
    ['buySealed one wei under', trades.buySealed(runtime, PRICE, PRICE - 1n), false],
    ['buySealed reads no fee', trades.buySealed(dear, PRICE), true],
    ['buyAndOpen with maxEthIn + fee', trades.buyAndOpen(runtime, PRICE, PRICE + FEE_CAP), true],
    ['buyAndOpen with maxEthIn only', trades.buyAndOpen(runtime, PRICE, PRICE), false],
    ['buyAndOpen with a fee over 0.001 ETH', trades.buyAndOpen(dear, PRICE, PRICE + FEE_CAP + 1n), false],
    ['openSealed with the fee', trades.openSealed(runtime, FEE_CAP), true],
    ['openSealed with value 0', trades.openSealed(runtime, 0n), false],
    ['openSealed with a fee over 0.001 ETH', trades.openSealed(dear, FEE_CAP + 1n), false],
    ['a sale', trades.sell(runtime), false],
  ];
  for (const [name, transaction, expected] of cases) assert.equal(await verify(transaction, runtimes), expected, name);

  const buy = trades.buySealed(runtime, PRICE);
  const reviews = [
    ['a network fee of exactly 0.001 ETH', confirm_review('0.001 ETH'), true],
    ['a network fee of 0.0010000001 ETH', confirm_review('0.0010000001 ETH'), false],
    ['a replacement review', replacement_review('0.0005 ETH'), false],
  ];
  for (const [name, review, expected] of reviews) assert.equal(await verify(buy, runtimes, { review }), expected, name);
  const later = (word) => (BigInt(`0x${word}`) + 200n).toString(16).padStart(64, '0');
  const expired = { ...buy, data: buy.data.replace(/[0-9a-f]{64}$/, later) };
  assert.equal(await verify(expired, runtimes), false, 'a deadline past t + 300');
  assert.equal(await verify(buy, []), false, 'a market of no runtime');
});

test('code: each of the five contracts must have the manifest code hash, and matches are cached', async () => {
  const runtime = await place_runtime(chain.client, 3);
  const buy = trades.buySealed(runtime, PRICE);
  const cache = new Set();
  assert.equal(await verify(buy, [runtime], { cache }), true);
  const entries = ['market', 'entropy', 'pool', 'factory', 'pot'].map(
    (field) => `${runtime[field]}:${runtime.codeHashes[runtime[field]]}`,
  );
  assert.deepEqual([...cache].sort(), entries.sort());

  // A cached match is not read again within the manifest revision.
  await set_code(chain.client, runtime.market, '0x6001');
  assert.equal(await verify(buy, [runtime], { cache }), true, 'cached');
  assert.equal(await verify(buy, [runtime]), false, 'the market code replaced');

  for (const field of ['entropy', 'pool', 'factory', 'pot']) {
    const other = await place_runtime(chain.client, 4);
    await set_code(chain.client, other[field], '0x6002');
    assert.equal(await verify(trades.buySealed(other, PRICE), [other]), false, `${field} code replaced`);
  }
  const empty_pot = await place_runtime(chain.client, 5);
  await set_code(chain.client, empty_pot.pot, '0x');
  const failed = new Set();
  assert.equal(await verify(trades.buySealed(empty_pot, PRICE), [empty_pot], { cache: failed }), false, 'empty pot');
  assert.equal([...failed].some((entry) => entry.startsWith(empty_pot.pot)), false, 'a failure is not remembered');
  await set_code(chain.client, empty_pot.pot, '0x6002600a00');
  const { pot } = empty_pot;
  const restored = { ...empty_pot, codeHashes: { ...empty_pot.codeHashes, [pot]: viem.keccak256('0x6002600a00') } };
  assert.equal(await verify(trades.buySealed(restored, PRICE), [restored], { cache: failed }), true, 'read again');

  const missing = await place_runtime(chain.client, 6);
  delete missing.codeHashes[missing.factory];
  assert.equal(await verify(trades.buySealed(missing, PRICE), [missing]), false, 'no code hash for the factory');
  const upper = await place_runtime(chain.client, 7);
  upper.codeHashes[upper.pool] = upper.codeHashes[upper.pool].toUpperCase().replace('0X', '0x');
  assert.equal(await verify(trades.buySealed(upper, PRICE), [upper]), false, 'a hash in another case');
});

test('the entropy fee is read from the chain at the time of the trade', async () => {
  const runtime = await place_runtime(chain.client, 8, { fee: 5n });
  const open = trades.openSealed(runtime, 5n);
  assert.equal(await verify(open, [runtime]), true);
  const code = fee_code(6n);
  await set_code(chain.client, runtime.entropy, code);
  const rehashed = { ...runtime, codeHashes: { ...runtime.codeHashes, [runtime.entropy]: viem.keccak256(code) } };
  assert.equal(await verify(open, [rehashed]), false);
  // Code that answers no fee: the failed fee read is no failure once a code has not matched.
  await set_code(chain.client, runtime.entropy, '0x6002');
  assert.equal(await verify(open, [runtime]), false);
});

test('a failed chain read rejects', async () => {
  const runtime = await place_runtime(chain.client, 9);
  const closed = chain_client_of({ url: 'http://127.0.0.1:9' });
  const buy = trades.buySealed(runtime, PRICE);
  await assert.rejects(verify_with(closed, buy, [runtime]));
});
