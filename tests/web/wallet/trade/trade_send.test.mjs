import { test } from 'node:test';
import assert from 'node:assert/strict';

import { cancelled_error } from '../../../../web/wallet/base/errors.js';
import { ADDRESS, MARKER_KEY, PHRASE, VAULT_KEY, memory_shell, page_over } from '../support.mjs';
import { contracts_answer, trade_chain, trades } from './trade_chain.mjs';

const CONNECTED = { [VAULT_KEY]: JSON.stringify({ kind: 'mnemonic', value: PHRASE }), [MARKER_KEY]: '1' };
const PRICE = 3n * 10n ** 15n;
const UNVERIFIED = 'This trade could not be verified. Refresh the market and try again.';

const chain = trade_chain(40);

// A page on anvil, connected unless `items` says otherwise, whose manifest names the runtime
// (unless `contracts` answers otherwise); `answer(record)` settles its dialog.
async function trading_page({
  answer = async () => {},
  items = CONNECTED,
  contracts = () => contracts_answer([chain.runtime]),
} = {}) {
  const shell = memory_shell({ items, overrides: { wallet_contracts: contracts } });
  const reviews = [];
  const { page } = page_over(
    shell,
    {
      open_wallet: async () => ADDRESS,
      review_request: (record) => {
        reviews.push(record);
        return answer(record);
      },
      show_screen: () => {},
      cancel_dialog: () => {},
      dialog_hidden: async () => {},
    },
    chain.anvil.url,
  );
  await page.start();
  shell.calls.length = 0;
  const send = async (transaction) => {
    await page.handle_wallet_message({ id: 1, epoch: 0, method: 'eth_sendTransaction', params: [transaction] });
    return shell.named('wallet_result')[0].args;
  };
  return { send, reviews, shell };
}

const nonce = () => chain.client.getTransactionCount({ address: ADDRESS });
const mined = async (hash) => (await chain.client.waitForTransactionReceipt({ hash })).status;

test('a verified buySealed is signed and mined without a dialog; a failing one sends nothing', async () => {
  const { send, reviews } = await trading_page();
  const { result, failure } = await send(trades.buySealed(chain.runtime, PRICE));
  assert.equal(failure, null);
  assert.equal(await mined(result), 'success');
  assert.deepEqual(reviews, []);

  const before_refusal = await nonce();
  const refused = await (await trading_page()).send(trades.buySealed(chain.runtime, PRICE, PRICE - 1n));
  assert.deepEqual(refused.failure, {
    code: -32000,
    message: UNVERIFIED,
  });
  assert.equal(await nonce(), before_refusal);
});

test('a sale is confirmed as a sale with QUANTITY, proceeds and recipient first and sent only when approved', async () => {
  const refusing = await trading_page({
    answer: async () => {
      throw cancelled_error();
    },
  });
  const before_refusal = await nonce();
  const refused = await refusing.send(trades.sell(chain.runtime));
  assert.equal(refused.failure.code, 4001);
  assert.equal(refusing.reviews[0].title, 'Confirm sale');
  assert.deepEqual(refusing.reviews[0].rows.slice(0, 4), [
    { label: 'QUANTITY', value: '1' },
    { label: 'MINIMUM PROCEEDS', value: '0.000000000000000001 ETH' },
    { label: 'RECIPIENT', value: ADDRESS },
    { label: 'NETWORK', value: 'Robinhood Chain' },
  ]);
  assert.equal(await nonce(), before_refusal);

  const approving = await trading_page();
  const approved = await approving.send(trades.sell(chain.runtime));
  assert.equal(approving.reviews.length, 1);
  assert.equal(await mined(approved.result), 'success');
});

test('with the manifest unreachable a buy is refused with no dialog; without an account nothing is loaded', async () => {
  const unverified = { code: -32000, message: UNVERIFIED };
  const locked = { code: 4100, message: 'Log in to your wallet first.' };
  const no_contracts = () => {
    throw { code: -32602, message: 'Contract approvals could not be verified. Refresh the market and try again.' };
  };
  for (const [items, expected, loads] of [
    [CONNECTED, unverified, 1],
    [{}, locked, 0],
  ]) {
    const { send, reviews, shell } = await trading_page({ items, contracts: no_contracts });
    assert.deepEqual((await send(trades.buySealed(chain.runtime, PRICE))).failure, expected);
    assert.equal(shell.named('wallet_contracts').length, loads);
    assert.deepEqual(shell.named('wallet_visible'), []);
    assert.deepEqual(reviews, []);
  }
});
