import { test } from 'node:test';
import assert from 'node:assert/strict';

import { classify_trade, network_fee_within_cap, trade_abi } from '../../../../web/wallet/trade/market_trades.js';
import { NO_CONTRACTS } from '../../../../web/wallet/trade/contracts.js';
import { LABEL, TITLE } from '../../../../web/wallet/reviews/vocabulary.js';
import { ADDRESS, viem } from '../support.mjs';

const MARKET = '0x5fbdb2315678afecb367f032d93f642f64180aa3';
const ELSEWHERE = '0x70997970c51812dc3a010c7d01b50e0d17dc79c8';
const RUNTIMES = [{ id: 'packs', policy: 'v6-packs-v1', market: MARKET }];
// Whole second t plus 999 ms: the deadline window counts whole seconds, fraction dropped.
const T = 1_800_000_000n;
const NOW = Number(T) * 1000 + 999;

const encode = (functionName, args) => viem.encodeFunctionData({ abi: trade_abi, functionName, args });
const send = (data, to = MARKET, extra = {}) => ({ from: ADDRESS, to, data, ...extra });
const buy = (drop_id, count, max_eth_in, deadline) => encode('buySealed', [drop_id, count, max_eth_in, deadline]);
const buy_sealed = buy(7n, 2, 10n ** 16n, T + 60n);
// One 32-byte word of the call, replaced by a hex text padded to 64 digits.
const with_word = (data, index, word) => {
  const start = 10 + 64 * index;
  return data.slice(0, start) + word.padStart(64, '0') + data.slice(start + 64);
};

const cases = [
  ['buySealed to the market, written in checksum case', send(buy_sealed, viem.getAddress(MARKET)), { kind: 'buy' }],
  ['buySealed with calldata in upper-case hex', send(`0x${buy_sealed.slice(2).toUpperCase()}`), { kind: 'buy' }],
  ['buySealed, deadline t + 300', send(buy(7n, 2, 1n, T + 300n)), { kind: 'buy' }],
  ['buySealed, deadline t', send(buy(7n, 2, 1n, T)), { kind: 'buy' }],
  ['buySealed, deadline t + 301', send(buy(7n, 2, 1n, T + 301n)), { kind: 'invalid' }],
  ['buySealed, deadline t - 1', send(buy(7n, 2, 1n, T - 1n)), { kind: 'invalid' }],
  ['buySealed, count 1', send(buy(7n, 1, 1n, T)), { kind: 'buy' }],
  ['buySealed, count 10', send(buy(7n, 10, 1n, T)), { kind: 'buy' }],
  ['buySealed, count 0', send(buy(7n, 0, 1n, T)), { kind: 'invalid' }],
  ['buySealed, count 11', send(buy(7n, 11, 1n, T)), { kind: 'invalid' }],
  ['buySealed, dropId 0', send(buy(0n, 2, 1n, T)), { kind: 'invalid' }],
  ['buySealed, maxEthIn 0', send(buy(7n, 2, 0n, T)), { kind: 'invalid' }],
  ['buySealed with one extra zero byte', send(`${buy_sealed}00`), { kind: 'invalid' }],
  ['buySealed whose count word holds 256', send(with_word(buy_sealed, 1, '100')), { kind: 'invalid' }],
  ['buySealed to another address', send(buy_sealed, ELSEWHERE), { kind: 'invalid' }],
  ['buySealed with no contracts loaded', send(buy_sealed), { kind: 'invalid' }, NO_CONTRACTS.runtimes],
  ['buyAndOpen', send(encode('buyAndOpen', [7n, 3, 1n, 0n, T + 300n])), { kind: 'buy' }],
  ['buyAndOpen, count 11', send(encode('buyAndOpen', [7n, 11, 1n, 0n, T])), { kind: 'invalid' }],
  ['buyAndOpen, maxEthIn 0', send(encode('buyAndOpen', [7n, 3, 0n, 5n, T])), { kind: 'invalid' }],
  ['buyAndOpen, deadline t + 301', send(encode('buyAndOpen', [7n, 3, 1n, 0n, T + 301n])), { kind: 'invalid' }],
  ['buyAndOpen to another address', send(encode('buyAndOpen', [7n, 3, 1n, 0n, T]), ELSEWHERE), { kind: 'invalid' }],
  ['openSealed, minBonusReserve 0 is not examined', send(encode('openSealed', [7n, 1, 0n, 1n, T])), { kind: 'open' }],
  ['openSealed, dropId 0', send(encode('openSealed', [0n, 1, 5n, 1n, T])), { kind: 'invalid' }],
  ['openSealed, count 0', send(encode('openSealed', [7n, 0, 5n, 1n, T])), { kind: 'invalid' }],
  ['openSealed, minOpeningProceeds 0', send(encode('openSealed', [7n, 1, 5n, 0n, T])), { kind: 'invalid' }],
  ['openSealed, deadline t - 1', send(encode('openSealed', [7n, 1, 5n, 1n, T - 1n])), { kind: 'invalid' }],
  ['openSealed to another address', send(encode('openSealed', [7n, 1, 5n, 1n, T]), ELSEWHERE), { kind: 'invalid' }],
  [
    'sell to the market',
    send(encode('sell', [9n, 5n, 0n, 0n, ELSEWHERE])),
    { kind: 'sell', count: 1, min_proceeds: 5n, recipient: '0x70997970C51812dc3A010C7d01b50e0d17dc79C8' },
  ],
  [
    'sellSealed to the market',
    send(encode('sellSealed', [7n, 4, 6n, 0n, ADDRESS])),
    { kind: 'sell', count: 4, min_proceeds: 6n, recipient: ADDRESS },
  ],
  [
    'sellSealed with a dirty recipient word',
    send(with_word(encode('sellSealed', [7n, 4, 0n, 0n, ADDRESS]), 4, `ff${ADDRESS.slice(2)}`)),
    { kind: 'invalid' },
  ],
  ['sell to another address', send(encode('sell', [9n, 0n, 0n, 0n, ADDRESS]), ELSEWHERE), { kind: 'other' }],
  ['sellSealed to another address', send(encode('sellSealed', [7n, 4, 0n, 0n, ADDRESS]), ELSEWHERE), { kind: 'other' }],
  ['sale with no contracts loaded', send(encode('sell', [9n, 0n, 0n, 0n, ADDRESS])), { kind: 'other' }, []],
  ['a selector outside the market functions', send(`0xa9059cbb${'00'.repeat(64)}`), { kind: 'other' }],
  // A market function's data that does not decode is refused, not reviewed as some other call.
  ['a buySealed cut short', send(buy_sealed.slice(0, 74)), { kind: 'invalid' }],
  ['a buySealed cut short, to another address', send(buy_sealed.slice(0, 74), ELSEWHERE), { kind: 'invalid' }],
  ['buySealed whose count word is 2^53', send(with_word(buy_sealed, 1, (2n ** 53n).toString(16))), { kind: 'invalid' }],
  ['buySealed whose count word is 2^256 - 1', send(with_word(buy_sealed, 1, 'f'.repeat(64))), { kind: 'invalid' }],
  ['a sellSealed cut short', send(encode('sellSealed', [7n, 4, 0n, 0n, ADDRESS]).slice(0, 74)), { kind: 'invalid' }],
  [
    'a sellSealed cut short, to another address',
    send(encode('sellSealed', [7n, 4, 0n, 0n, ADDRESS]).slice(0, 74), ELSEWHERE),
    { kind: 'other' },
  ],
  ['a plain transfer', { from: ADDRESS, to: MARKET, value: '0x1' }, { kind: 'other' }],
  ['a request from another account', send(buy_sealed, MARKET, { from: ELSEWHERE }), { kind: 'other' }],
  ['a request with a field outside the six', send(buy_sealed, MARKET, { nonce: '0x1' }), { kind: 'other' }],
  ['no request at all', undefined, { kind: 'other' }],
  ['runtimes that are no records', send(buy_sealed), { kind: 'invalid' }, [null, 5, { market: 7 }]],
];

test('classify_trade', () => {
  for (const [name, transaction, expected, runtimes = RUNTIMES] of cases)
    assert.deepEqual(classify_trade(transaction, ADDRESS, runtimes, NOW), expected, name);
});

test('the network fee row: an ETH text of at most 0.001 ETH', () => {
  const fee_rows = [
    ['0.001 ETH', true],
    ['0 ETH', true],
    ['0.000999999999999999 ETH', true],
    ['0.0010000001 ETH', false],
    ['0.001000000000000001 ETH', false],
    ['0.0010000000000000001 ETH', false],
    ['1 ETH', false],
    ['0.001', false],
    ['0.001 ETH ', false],
    [' 0.001 ETH', false],
    ['.001 ETH', false],
    ['0. ETH', false],
    ['0.001 eth', false],
    ['1e-3 ETH', false],
    ['0,001 ETH', false],
  ];
  const review = (value) => ({ title: TITLE.confirm, rows: [{ label: LABEL.max_fee, value }] });
  for (const [value, passes] of fee_rows) assert.equal(network_fee_within_cap(review(value)), passes, value);
  assert.equal(network_fee_within_cap({ rows: [{ label: 'NETWORK FEE', value: '0 ETH' }] }), false);
  assert.equal(network_fee_within_cap({ rows: 'MAX NETWORK FEE' }), false);
});
