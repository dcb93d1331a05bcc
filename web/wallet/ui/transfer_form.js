// Checks the transfer form and turns it into the transaction the provider sends.

import { getAddress, isAddress, parseEther } from 'viem';
import { ROBINHOOD_CHAIN_ID } from '../base/chain.js';
import { page_error } from '../base/errors.js';

const AMOUNT = /^(?:0|[1-9]\d*)(?:\.\d{1,18})?$/;
const ZERO_ADDRESS = '0x0000000000000000000000000000000000000000';
const CHAIN_ID_HEX = `0x${ROBINHOOD_CHAIN_ID.toString(16)}`;

// The failure of one of the form's two fields, `destination` or `amount`, which it names.
const field_failure = (field, message) => Object.assign(page_error(message), { field });

// Gives the eth_sendTransaction request for a transfer from own_address, or fails with the
// sentence the form shows under the field it names.
export function transfer_request(destination, amount, own_address) {
  const to_text = destination.trim();
  // Strict: a mixed- or upper-case address must be exactly its EIP-55 form.
  if (!isAddress(to_text, { strict: true })) throw field_failure('destination', 'Enter a valid Ethereum address.');
  const to = getAddress(to_text);
  const lower = to.toLowerCase();
  if (lower === ZERO_ADDRESS || lower === own_address.toLowerCase()) {
    throw field_failure('destination', 'Choose a different destination wallet.');
  }
  const amount_text = amount.trim();
  if (!AMOUNT.test(amount_text)) throw field_failure('amount', 'Enter an ETH amount with up to 18 decimal places.');
  const wei = parseEther(amount_text);
  if (wei <= 0n) throw field_failure('amount', 'Enter an amount greater than zero.');
  return { from: own_address, to, value: `0x${wei.toString(16)}`, data: '0x', chainId: CHAIN_ID_HEX };
}
