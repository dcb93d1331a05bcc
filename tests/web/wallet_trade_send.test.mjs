import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { cancelled_error } from '../../web/wallet/errors.js';
import { create_wallet_page } from '../../web/wallet/page.js';
import { ADDRESS, MARKER_KEY, PHRASE, VAULT_KEY, memory_shell, start_anvil } from './wallet_support.mjs';
import { chain_client_of, place_runtime, trades } from './wallet_trade_chain.mjs';

const CONNECTED = { [VAULT_KEY]: JSON.stringify({ kind: 'mnemonic', value: PHRASE }), [MARKER_KEY]: '1' };
const PRICE = 3n * 10n ** 15n;

let anvil;
let client;
let runtime;
before(async () => {
  anvil = await start_anvil();
  client = chain_client_of(anvil);
  runtime = await place_runtime(client, 40);
});
after(() => anvil?.stop());

// A connected page on anvil whose manifest names the runtime; `answer(record)` settles its dialog.
async function trading_page(answer = async () => {}) {
  const shell = memory_shell({
    items: CONNECTED,
    overrides: {
      wallet_contracts: () => ({ revision: 1, expiresAt: Math.floor(Date.now() / 1000) + 600, runtimes: [runtime] }),
    },
  });
  const reviews = [];
  const page = create_wallet_page({
    shell,
    rpc_url: anvil.url,
    ui: () => ({
      open_wallet: async () => ADDRESS,
      review_request: (record) => {
        reviews.push(record);
        return answer(record);
      },
      show_screen: () => {},
    }),
  });
  await page.start();
  const send = async (transaction) => {
    await page.handle_wallet_message({ id: 1, epoch: 0, method: 'eth_sendTransaction', params: [transaction] });
    return shell.named('wallet_result')[0].args;
  };
  return { send, reviews };
}

const nonce = () => client.getTransactionCount({ address: ADDRESS });
const mined = async (hash) => (await client.waitForTransactionReceipt({ hash })).status;

test('a verified buySealed is signed and mined without a dialog; a failing one sends nothing', async () => {
  const { send, reviews } = await trading_page();
  const { result, failure } = await send(trades.buySealed(runtime, PRICE));
  assert.equal(failure, null);
  assert.equal(await mined(result), 'success');
  assert.deepEqual(reviews, []);

  const before_refusal = await nonce();
  const refused = await (await trading_page()).send(trades.buySealed(runtime, PRICE, PRICE - 1n));
  assert.deepEqual(refused.failure, {
    code: -32000,
    message: 'This trade could not be verified. Refresh the market and try again.',
  });
  assert.equal(await nonce(), before_refusal);
});

test('a sale is confirmed as a sale with QUANTITY first and sent only when approved', async () => {
  const refusing = await trading_page(async () => {
    throw cancelled_error();
  });
  const before_refusal = await nonce();
  const refused = await refusing.send(trades.sell(runtime));
  assert.equal(refused.failure.code, 4001);
  assert.equal(refusing.reviews[0].title, 'Confirm sale');
  assert.deepEqual(refusing.reviews[0].rows.slice(0, 2), [
    { label: 'QUANTITY', value: '1' },
    { label: 'NETWORK', value: 'Robinhood Chain' },
  ]);
  assert.equal(await nonce(), before_refusal);

  const approving = await trading_page();
  const approved = await approving.send(trades.sell(runtime));
  assert.equal(approving.reviews.length, 1);
  assert.equal(await mined(approved.result), 'success');
});
