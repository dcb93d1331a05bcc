// Gas limits and EIP-1559 fees, as the chain client estimates them.
import { hexToBigInt } from 'viem';

import { chain_request_error } from '../base/chain.js';
import { page_error } from '../base/errors.js';

// "0x" and lower-case hex without leading zeros ("0x0" for zero).
export const hex_quantity = (value) => `0x${value.toString(16)}`;

// A replacement must outbid the attempt it replaces: at least 9/8 of its fee and one wei more.
export const bump_fee = (estimate, previous) => {
  const floor = (previous * 9n) / 8n + 1n;
  return estimate > floor ? estimate : floor;
};

// Chain-client failures pass on as page errors with the endpoint's code.
export async function chain_call(operation) {
  try {
    return await operation();
  } catch (error) {
    throw chain_request_error(error);
  }
}

export const read_quantity = async (client, method, params) =>
  hexToBigInt(await chain_call(() => client.request({ method, params })));

// The priority fee from eth_maxPriorityFeePerGas (or gas price less base fee); the fee cap the
// latest base fee × 1.2 plus the priority fee. Null when a value is missing.
export async function estimate_fees(client) {
  const { maxFeePerGas, maxPriorityFeePerGas } = await chain_call(() => client.estimateFeesPerGas());
  if (typeof maxFeePerGas !== 'bigint' || typeof maxPriorityFeePerGas !== 'bigint') return null;
  return { maxFeePerGas, maxPriorityFeePerGas };
}

// The estimate plus a fifth, unless the request gives its own limit, which may not be lower.
export function gas_limit(requested, estimate) {
  if (requested === undefined) return estimate + estimate / 5n;
  if (requested < estimate) throw page_error('Requested gas is below the transaction estimate.');
  return requested;
}
