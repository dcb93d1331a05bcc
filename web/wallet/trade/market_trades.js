// Market trades: which transactions are pack buys, openings and sales, and whether a buy or an
// opening may be signed without asking the user.
import { decodeFunctionData, encodeFunctionData, keccak256, parseAbi, toFunctionSelector } from 'viem';

import { ROBINHOOD_CHAIN_ID } from '../base/chain.js';
import { parse_transaction_request } from '../transactions/request.js';
import { TITLE, review_fee } from '../reviews/vocabulary.js';

export const trade_abi = parseAbi([
  'function openSealed(uint256 dropId,uint8 count,uint256 minBonusReserve,uint256 minOpeningProceeds,uint256 deadline) payable returns (uint256)',
  'function buySealed(uint256 dropId,uint8 count,uint256 maxEthIn,uint256 deadline) payable',
  'function buyAndOpen(uint256 dropId,uint8 count,uint256 maxEthIn,uint256 minBonusReserve,uint256 deadline) payable returns (uint256)',
  'function sellSealed(uint256 dropId,uint8 count,uint256 minProceeds,uint256 deadline,address recipient)',
  'function sell(uint256 cardId,uint256 minEthOut,uint256 maxTokenIn,uint256 deadline,address recipient)',
]);

export const entropy_fee_abi = parseAbi(['function fee() view returns (uint256)']);

// 0.001 ETH: bounds the network fee and the entropy fee of a trade signed without a dialog.
export const auto_approve_fee_cap = 10n ** 15n;

const MAX_DEADLINE_S = 300n;
const MAX_COUNT = 10;
const CODE_CONTRACTS = ['market', 'entropy', 'pool', 'factory', 'pot'];

const lower = (text) => (typeof text === 'string' ? text.toLowerCase() : undefined);

const market_of = (runtimes, to) =>
  Array.isArray(runtimes) ? runtimes.find((runtime) => lower(runtime?.market) === to.toLowerCase()) : undefined;

// Hex digits of either case are the same data; viem matches selectors in lower case only.
const decode_trade_data = (data) => decodeFunctionData({ abi: trade_abi, data: data.toLowerCase() });

// Each market function's name by its selector.
const trade_functions = new Map(trade_abi.map((item) => [toFunctionSelector(item), item.name]));
const is_sale = (name) => name === 'sell' || name === 'sellSealed';

// The request's target, value and decoded call (null where its data has a market function's
// selector and does not decode), or undefined when it is no call of trade_abi.
function decode_trade_call(transaction, address) {
  let request;
  try {
    request = parse_transaction_request(transaction, address, ROBINHOOD_CHAIN_ID);
  } catch {
    return undefined;
  }
  const name = trade_functions.get(request.data.slice(0, 10).toLowerCase());
  if (name === undefined) return undefined;
  try {
    return { ...request, name, call: decode_trade_data(request.data) };
  } catch {
    return { ...request, name, call: null };
  }
}

function is_canonical({ data, call }) {
  try {
    return encodeFunctionData({ abi: trade_abi, ...call }).toLowerCase() === data.toLowerCase();
  } catch {
    return false;
  }
}

const valid_order = (drop_id, count, deadline, t) =>
  drop_id !== 0n && count >= 1 && count <= MAX_COUNT && deadline >= t && deadline <= t + MAX_DEADLINE_S;

// {kind: "open" | "buy" | "sell" | "invalid" | "other"}, for a sale also its count, its minimum
// proceeds in wei and its recipient; never throws.
export function classify_trade(transaction, address, runtimes, now = Date.now()) {
  const decoded = decode_trade_call(transaction, address);
  if (decoded === undefined) return { kind: 'other' };
  if (market_of(runtimes, decoded.to) === undefined) return { kind: is_sale(decoded.name) ? 'other' : 'invalid' };
  // A market function's data that does not decode (a word out of its type's range, a short call)
  // or does not encode back to the same bytes is no trade the wallet can vouch for.
  if (decoded.call === null || !is_canonical(decoded)) return { kind: 'invalid' };
  const { functionName, args } = decoded.call;
  const t = BigInt(Math.floor(now / 1000));
  switch (functionName) {
    case 'openSealed': {
      const [drop_id, count, , min_opening_proceeds, deadline] = args;
      return { kind: valid_order(drop_id, count, deadline, t) && min_opening_proceeds !== 0n ? 'open' : 'invalid' };
    }
    case 'buySealed':
    case 'buyAndOpen': {
      const [drop_id, count, max_eth_in] = args;
      return { kind: valid_order(drop_id, count, args.at(-1), t) && max_eth_in !== 0n ? 'buy' : 'invalid' };
    }
    case 'sellSealed':
      return { kind: 'sell', count: args[1], min_proceeds: args[2], recipient: args[4] };
    default:
      return { kind: 'sell', count: 1, min_proceeds: args[1], recipient: args[4] };
  }
}

export function network_fee_within_cap(review) {
  const fee = review_fee(review);
  return fee !== null && fee <= auto_approve_fee_cap;
}

// Whether one contract's code on chain is the code the manifest names (empty code never is); a
// match is remembered.
async function code_matches(runtime, field, client, cache) {
  const address = lower(runtime[field]);
  const expected = runtime.codeHashes?.[address];
  const seen = `${address}:${expected}`;
  if (cache.has(seen)) return true;
  const code = await client.getCode({ address, blockTag: 'latest' });
  if (code === undefined || keccak256(code) !== expected) return false;
  cache.add(seen);
  return true;
}

// The chain reads that verify a buy or an opening: the five codes and, unless it is a sealed buy,
// the entropy fee, all in one batch. The trade step starts them as the request comes, so that they
// overlap the send's own reads; `verify_trade` takes their outcomes in its order.
export function start_trade_reads(transaction, address, client, cache, runtimes) {
  const { to, data } = parse_transaction_request(transaction, address, ROBINHOOD_CHAIN_ID);
  const runtime = market_of(runtimes, to);
  const fee =
    decode_trade_data(data).functionName === 'buySealed'
      ? null
      : client.readContract({ address: runtime.entropy, abi: entropy_fee_abi, functionName: 'fee' });
  const codes = Promise.all(CODE_CONTRACTS.map((field) => code_matches(runtime, field, client, cache)));
  // A read left unawaited behind an earlier refusal is not an unhandled rejection.
  for (const read of [codes, fee]) read?.catch(() => {});
  return { codes, fee };
}

// True only when the buy or opening may be signed without a dialog; rejects when a chain read of
// `reads` (start_trade_reads) fails. A failed fee read counts only once the codes have matched.
export async function verify_trade(transaction, address, review, reads, runtimes) {
  const { kind } = classify_trade(transaction, address, runtimes);
  if ((kind !== 'open' && kind !== 'buy') || review?.title !== TITLE.confirm) return false;
  const { value, data } = parse_transaction_request(transaction, address, ROBINHOOD_CHAIN_ID);
  if (!network_fee_within_cap(review)) return false;
  const { functionName, args } = decode_trade_data(data);
  if ((await reads.codes).includes(false)) return false;
  if (functionName === 'buySealed') return value === args[2];
  const fee = await reads.fee;
  if (fee > auto_approve_fee_cap) return false;
  return functionName === 'buyAndOpen' ? value === args[2] + fee : value === fee;
}
