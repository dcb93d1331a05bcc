// The market page's transaction request: its strict check and the intent digest that lets a
// later request recognise the transaction it answers.
import { keccak256, stringToHex } from 'viem';

import { check_account_matches, check_address, check_hex_data, is_plain_object, parse_quantity } from '../base/checks.js';
import { page_error } from '../base/errors.js';

const REQUEST_MEMBERS = new Set(['from', 'to', 'value', 'data', 'gas', 'chainId']);

// Gives {to, value, data, gas}; value 0n and data "0x" when absent, gas undefined when absent.
export function parse_transaction_request(request, address, chain_id) {
  if (!is_plain_object(request)) throw page_error('Invalid transaction.');
  if (Object.keys(request).some((member) => !REQUEST_MEMBERS.has(member))) {
    throw page_error('Unsupported transaction fields.');
  }
  check_account_matches(request.from, address);
  if (Object.hasOwn(request, 'chainId') && parse_quantity(request.chainId) !== BigInt(chain_id)) {
    throw page_error('Transaction chain does not match the wallet.');
  }
  const to = check_address(request.to);
  const value = Object.hasOwn(request, 'value') ? parse_quantity(request.value) : 0n;
  const data = Object.hasOwn(request, 'data') ? check_hex_data(request.data) : '0x';
  const gas = Object.hasOwn(request, 'gas') ? parse_quantity(request.gas) : undefined;
  return { to, value, data, gas };
}

const digest = (text) => keccak256(stringToHex(text));

// Member order and letter case are fixed, so equal requests give equal digests.
export function transaction_intent({ to, value, data, gas }, address, chain_id) {
  const members = {
    chainId: chain_id,
    from: address.toLowerCase(),
    to: to.toLowerCase(),
    value: value.toString(),
    data: data.toLowerCase(),
  };
  if (gas !== undefined) members.gas = gas.toString();
  return digest(JSON.stringify(members));
}

// The hash is taken in the letter case its record holds.
export const cancellation_intent = (hash) => digest(`cancel:${hash}`);
