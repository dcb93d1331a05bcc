// Market contracts on a local anvil for the trade tests: code placed at fixed addresses, an
// entropy contract whose fee() answers a set amount, and the runtime record that names them.
import { after, before } from 'node:test';

import { define_robinhood_chain, make_chain_client } from '../../../../web/wallet/base/chain.js';
import * as reviews from '../../../../web/wallet/reviews/transaction_reviews.js';
import { trade_abi } from '../../../../web/wallet/trade/market_trades.js';
import { ADDRESS, start_anvil, viem } from '../support.mjs';

export const FEE_CAP = 10n ** 15n;
export const CONTRACT_FIELDS = ['market', 'factory', 'pot', 'pool', 'entropy'];

// Runtime code that answers every call with the 32-byte word `fee`.
export const fee_code = (fee) => `0x7f${fee.toString(16).padStart(64, '0')}60005260206000f3`;

export const chain_client_of = (anvil) => make_chain_client(define_robinhood_chain(anvil.url));

export const set_code = (client, address, code) => client.request({ method: 'anvil_setCode', params: [address, code] });

// Places a runtime's five contracts (runtime `index` gets its own addresses) and gives its record.
export async function place_runtime(client, index, { fee = FEE_CAP } = {}) {
  const runtime = { id: `packs-${index}`, policy: 'v6-packs-v1', codeHashes: {} };
  for (const [position, field] of CONTRACT_FIELDS.entries()) {
    const address = `0x${(index * 16 + position + 1).toString(16).padStart(40, 'c')}`;
    const code = field === 'entropy' ? fee_code(fee) : `0x60${position.toString(16).padStart(2, '0')}600a00`;
    await set_code(client, address, code);
    runtime[field] = address;
    runtime.codeHashes[address] = viem.keccak256(code);
  }
  return runtime;
}

// Registers, in the calling test file, an anvil (and, given an index, that runtime placed on it);
// the fields are set once it has started.
export function trade_chain(index) {
  const chain = { anvil: null, client: null, runtime: null };
  before(async () => {
    chain.anvil = await start_anvil();
    chain.client = chain_client_of(chain.anvil);
    if (index !== undefined) chain.runtime = await place_runtime(chain.client, index);
  });
  after(() => chain.anvil?.stop());
  return chain;
}

// A `wallet_contracts` answer that the page's clock accepts.
export const contracts_answer = (runtimes, revision = 1) => ({
  revision,
  expiresAt: Math.floor(Date.now() / 1000) + 600,
  runtimes,
});

const deadline = () => BigInt(Math.floor(Date.now() / 1000) + 120);

// The three trades to a runtime's market, with their value.
export const trades = {
  buySealed: (runtime, max_eth_in, value = max_eth_in) => ({
    from: ADDRESS,
    to: viem.getAddress(runtime.market),
    value: `0x${value.toString(16)}`,
    data: viem.encodeFunctionData({ abi: trade_abi, functionName: 'buySealed', args: [3n, 2, max_eth_in, deadline()] }),
  }),
  buyAndOpen: (runtime, max_eth_in, value) => ({
    from: ADDRESS,
    to: runtime.market,
    value: `0x${value.toString(16)}`,
    data: viem.encodeFunctionData({
      abi: trade_abi,
      functionName: 'buyAndOpen',
      args: [3n, 2, max_eth_in, 0n, deadline()],
    }),
  }),
  openSealed: (runtime, value) => ({
    from: ADDRESS,
    to: runtime.market,
    value: `0x${value.toString(16)}`,
    data: viem.encodeFunctionData({ abi: trade_abi, functionName: 'openSealed', args: [3n, 1, 0n, 1n, deadline()] }),
  }),
  sell: (runtime) => ({
    from: ADDRESS,
    to: runtime.market,
    data: viem.encodeFunctionData({ abi: trade_abi, functionName: 'sell', args: [9n, 1n, 1n, deadline(), ADDRESS] }),
  }),
};

// The reviews the provider makes of a transaction, made by its own builders with a gas limit of
// 1, so that the network fee row reads `fee_text`.
const review_chain = define_robinhood_chain('http://127.0.0.1:1');
const review_transfer = { to: ADDRESS, value: 0n, data: '0x' };
const PREVIOUS = { hash: `0x${'ab'.repeat(32)}`, nonce: 0 };
const fee_wei = (fee_text) => viem.parseEther(fee_text.replace(/ ETH$/, ''));
export const confirm_review = (fee_text = '0.0005 ETH') =>
  reviews.confirm_review(review_chain, ADDRESS, review_transfer, 1n, fee_wei(fee_text));
export const replacement_review = (fee_text) =>
  reviews.replace_review(review_chain, ADDRESS, review_transfer, 1n, fee_wei(fee_text), PREVIOUS);
export const retry_review = (fee_text) =>
  reviews.retry_review(review_chain, ADDRESS, review_transfer, { ...PREVIOUS, gas: '0x1', maxFeePerGas: viem.toHex(fee_wei(fee_text)) });
