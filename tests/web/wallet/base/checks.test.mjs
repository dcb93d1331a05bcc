import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  check_account_matches,
  check_address,
  check_hex_data,
  is_plain_object,
  parse_quantity,
} from '../../../../web/wallet/base/checks.js';
import { ADDRESS } from '../support.mjs';

const LOWER = ADDRESS.toLowerCase();
const WRONG_CHECKSUM = ADDRESS.replace('aad88', 'AAD88');

test('check_address: lower case or exact EIP-55 only', () => {
  for (const value of [ADDRESS, LOWER, `0x${'0'.repeat(40)}`]) assert.equal(check_address(value), value);
  const refused = [
    WRONG_CHECKSUM,
    `0x${LOWER.slice(2).toUpperCase()}`,
    `0X${LOWER.slice(2)}`,
    LOWER.slice(0, 41),
    `${LOWER}0`,
    LOWER.slice(2),
    `0x${'g'.repeat(40)}`,
    7,
    null,
  ];
  for (const value of refused)
    assert.throws(() => check_address(value), { message: 'Invalid wallet address.' }, String(value));
});

test('check_hex_data: 0x and an even number of digits of either case', () => {
  for (const value of ['0x', '0x00', '0xAbCd']) assert.equal(check_hex_data(value), value);
  for (const value of ['', '0x0', '0X00', 'hello', '0xzz', 16, null]) {
    assert.throws(() => check_hex_data(value), { message: 'Invalid hex data.' }, String(value));
  }
});

test('parse_quantity: hex text below 2^256', () => {
  const cases = [
    ['0x0', 0n],
    ['0X1237', 4663n],
    ['0x000f', 15n],
    [`0x${'f'.repeat(64)}`, 2n ** 256n - 1n],
  ];
  for (const [value, expected] of cases) assert.equal(parse_quantity(value), expected, value);
  for (const value of ['0x', '1237', 4663, '0x-1', ' 0x1', '0x1 ', null]) {
    assert.throws(() => parse_quantity(value), { message: 'Invalid transaction quantity.' }, String(value));
  }
  assert.throws(() => parse_quantity(`0x1${'0'.repeat(64)}`), { message: 'Transaction quantity is too large.' });
});

test('check_account_matches: a valid address equal to the account ignoring case', () => {
  assert.equal(check_account_matches(LOWER, ADDRESS), LOWER);
  assert.throws(() => check_account_matches(WRONG_CHECKSUM, ADDRESS), { message: 'Invalid wallet address.' });
  assert.throws(() => check_account_matches(`0x${'1'.repeat(40)}`, ADDRESS), {
    message: 'Wallet account does not match this request.',
  });
});

test('is_plain_object: objects only', () => {
  assert.equal(is_plain_object({}), true);
  for (const value of [null, [], 'x', 1, undefined]) assert.equal(is_plain_object(value), false);
});
