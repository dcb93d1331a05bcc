// Input checks shared by the provider's methods. Each gives its input back (or its value) and
// throws a page error without a code otherwise.
import { isAddress } from 'viem';

import { page_error } from './errors.js';

const MAX_QUANTITY = 1n << 256n;

export const is_plain_object = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// "0x" and 40 hex digits, all in lower case or exactly in EIP-55 form.
export function check_address(value) {
  if (typeof value !== 'string' || !isAddress(value, { strict: true })) throw page_error('Invalid wallet address.');
  return value;
}

export function check_hex_data(value) {
  if (typeof value !== 'string' || !/^0x(?:[0-9a-fA-F]{2})*$/.test(value)) throw page_error('Invalid hex data.');
  return value;
}

export function parse_quantity(value) {
  if (typeof value !== 'string' || !/^0[xX][0-9a-fA-F]+$/.test(value))
    throw page_error('Invalid transaction quantity.');
  const quantity = BigInt(`0x${value.slice(2)}`);
  if (quantity >= MAX_QUANTITY) throw page_error('Transaction quantity is too large.');
  return quantity;
}

export function check_account_matches(value, address) {
  check_address(value);
  if (value.toLowerCase() !== address.toLowerCase()) throw page_error('Wallet account does not match this request.');
  return value;
}
