// The market page's transaction request, checked and normalised.
import { check_account_matches, check_address, check_hex_data, is_plain_object, parse_quantity } from './checks.js';
import { page_error } from './errors.js';

const TRANSACTION_FIELDS = new Set(['from', 'to', 'value', 'data', 'gas', 'chainId']);

// Gives {to, value, data, gas}: value 0n and data "0x" when absent, gas undefined when absent.
export function parse_transaction_request(request, address, chain_id) {
  if (!is_plain_object(request)) throw page_error('Invalid transaction.');
  if (Object.keys(request).some((field) => !TRANSACTION_FIELDS.has(field)))
    throw page_error('Unsupported transaction fields.');
  check_account_matches(request.from, address);
  if ('chainId' in request && parse_quantity(request.chainId) !== BigInt(chain_id))
    throw page_error('Transaction chain does not match the wallet.');
  const to = check_address(request.to);
  const value = 'value' in request ? parse_quantity(request.value) : 0n;
  const data = 'data' in request ? check_hex_data(request.data) : '0x';
  const gas = 'gas' in request ? parse_quantity(request.gas) : undefined;
  return { to, value, data, gas };
}
