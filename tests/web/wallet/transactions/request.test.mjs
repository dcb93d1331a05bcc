import { test } from 'node:test';
import assert from 'node:assert/strict';

import { bump_fee, gas_limit } from '../../../../web/wallet/transactions/fees.js';
import {
  cancellation_intent,
  parse_transaction_request,
  transaction_intent,
} from '../../../../web/wallet/transactions/request.js';
import { eth_text } from '../../../../web/wallet/reviews/vocabulary.js';
import { ADDRESS, viem } from '../support.mjs';

const TO = '0x70997970C51812dc3A010C7d01b50e0d17dc79C8';
const base = { from: ADDRESS, to: TO };
const parse = (request) => parse_transaction_request(request, ADDRESS, 4663);

test('parse_transaction_request: accepted requests and what they become', () => {
  const cases = [
    ['the least request', base, { to: TO, value: 0n, data: '0x', gas: undefined }],
    ['every member', { ...base, value: '0x10', data: '0xAbCd', gas: '0x5208', chainId: '0x1237' }, { to: TO, value: 16n, data: '0xAbCd', gas: 21_000n }],
    ['from in lower case', { ...base, from: ADDRESS.toLowerCase() }, { to: TO, value: 0n, data: '0x', gas: undefined }],
    ['to in lower case, kept so', { ...base, to: TO.toLowerCase() }, { to: TO.toLowerCase(), value: 0n, data: '0x', gas: undefined }],
    ['data of 65,538 characters', { ...base, data: `0x${'00'.repeat(32_768)}` }, { to: TO, value: 0n, data: `0x${'00'.repeat(32_768)}`, gas: undefined }],
  ];
  for (const [name, request, expected] of cases) assert.deepEqual(parse(request), expected, name);
});

test('parse_transaction_request: refusals, in the order of the checks', () => {
  const cases = [
    ['an array', [], 'Invalid transaction.'],
    ['null', null, 'Invalid transaction.'],
    ['nonce', { ...base, nonce: '0x0' }, 'Unsupported transaction fields.'],
    ['gasPrice', { ...base, gasPrice: '0x1' }, 'Unsupported transaction fields.'],
    ['maxFeePerGas', { ...base, maxFeePerGas: '0x1' }, 'Unsupported transaction fields.'],
    ['type, before a bad from', { from: 'x', to: TO, type: '0x2' }, 'Unsupported transaction fields.'],
    ['no from', { to: TO }, 'Invalid wallet address.'],
    ['another account', { ...base, from: TO }, 'Wallet account does not match this request.'],
    ['chainId 0x1', { ...base, chainId: '0x1' }, 'Transaction chain does not match the wallet.'],
    ['chainId the number 4663', { ...base, chainId: 4663 }, 'Invalid transaction quantity.'],
    ['chainId null', { ...base, chainId: null }, 'Invalid transaction quantity.'],
    ['a bad chainId before a bad to', { from: ADDRESS, chainId: '0x1' }, 'Transaction chain does not match the wallet.'],
    ['no to: contracts are never created', { from: ADDRESS }, 'Invalid wallet address.'],
    ['to in wrong checksum case', { ...base, to: TO.replace('C', 'c') }, 'Invalid wallet address.'],
    ['value as a number', { ...base, value: 1 }, 'Invalid transaction quantity.'],
    ['value 2^256', { ...base, value: `0x1${'0'.repeat(64)}` }, 'Transaction quantity is too large.'],
    ['value null', { ...base, value: null }, 'Invalid transaction quantity.'],
    ['data of odd length', { ...base, data: '0x0' }, 'Invalid hex data.'],
    ['data null', { ...base, data: null }, 'Invalid hex data.'],
    ['gas without 0x', { ...base, gas: '5208' }, 'Invalid transaction quantity.'],
  ];
  for (const [name, request, message] of cases) assert.throws(() => parse(request), { message }, name);
});

test('the intent digest: Keccak-256 of the compact JSON text, in fixed order and case', () => {
  const digest = (text) => viem.keccak256(viem.stringToHex(text));
  const from = ADDRESS.toLowerCase();
  const to = TO.toLowerCase();
  const without_gas = transaction_intent({ to: TO, value: 10n ** 18n, data: '0xAB', gas: undefined }, ADDRESS, 4663);
  assert.equal(
    without_gas,
    digest(`{"chainId":4663,"from":"${from}","to":"${to}","value":"1000000000000000000","data":"0xab"}`),
  );
  const with_gas = transaction_intent({ to, value: 0n, data: '0x', gas: 21_000n }, ADDRESS, 4663);
  assert.equal(with_gas, digest(`{"chainId":4663,"from":"${from}","to":"${to}","value":"0","data":"0x","gas":"21000"}`));
  assert.match(with_gas, /^0x[0-9a-f]{64}$/);
  // The same request written in other letter cases is the same intent; any other field is not.
  assert.equal(transaction_intent(parse({ ...base, to, value: '0XDE0B6B3A7640000', data: '0xab' }), ADDRESS.toLowerCase(), 4663), without_gas);
  assert.notEqual(transaction_intent({ to, value: 0n, data: '0x', gas: 21_001n }, ADDRESS, 4663), with_gas);
  assert.notEqual(transaction_intent({ to, value: 0n, data: '0x', gas: undefined }, ADDRESS, 4663), with_gas);
  const hash = `0x${'AB'.repeat(32)}`;
  assert.equal(cancellation_intent(hash), digest(`cancel:${hash}`));
});

test('ETH text: every decimal, no trailing zeros, no grouping', () => {
  const cases = [
    [0n, '0 ETH'],
    [1n, '0.000000000000000001 ETH'],
    [15n * 10n ** 17n, '1.5 ETH'],
    [10n ** 18n, '1 ETH'],
    [1234567n * 10n ** 18n, '1234567 ETH'],
    [21_000n * 1_000_000_007n, '0.000021000000147 ETH'],
  ];
  for (const [wei, text] of cases) assert.equal(eth_text(wei), text, String(wei));
});

test('fee bump: the larger of the estimate and 9/8 of the old fee plus one wei', () => {
  const cases = [
    [1n, 100n, 113n],
    [200n, 100n, 200n],
    [113n, 100n, 113n],
    [0n, 0n, 1n],
    [0n, 7n, 8n],
  ];
  for (const [estimate, previous, bumped] of cases) assert.equal(bump_fee(estimate, previous), bumped, `${estimate}/${previous}`);
});

test('gas limit: a fifth above the estimate, or the requested gas when it is not below it', () => {
  assert.equal(gas_limit(undefined, 21_000n), 25_200n);
  assert.equal(gas_limit(undefined, 21_004n), 25_204n);
  assert.equal(gas_limit(21_000n, 21_000n), 21_000n);
  assert.equal(gas_limit(90_000n, 21_000n), 90_000n);
  assert.throws(() => gas_limit(20_999n, 21_000n), { message: 'Requested gas is below the transaction estimate.' });
});
