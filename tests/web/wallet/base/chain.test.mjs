import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { chain_request_error, define_robinhood_chain, make_chain_client } from '../../../../web/wallet/base/chain.js';
import { chain_fixture } from '../transactions/chain_front.mjs';
import { ADDRESS } from '../support.mjs';

const refusal = (code) => JSON.stringify({ jsonrpc: '2.0', id: 1, error: { code, message: `refused with ${code}` } });

describe('the page\'s chain reads made together', () => {
  const fixture = chain_fixture();
  // Four reads in one turn; the second is the balance, or a method anvil does not know.
  const METHODS = ['eth_chainId', 'eth_getBalance', 'eth_blockNumber', 'eth_getTransactionCount'];
  const NO_PARAMS = ['eth_chainId', 'eth_blockNumber'];
  async function reads(second = 'eth_getBalance') {
    const read_client = make_chain_client(define_robinhood_chain(fixture.front.url));
    const outcomes = await Promise.allSettled(
      [METHODS[0], second, ...METHODS.slice(2)].map((method) =>
        read_client.request({ method, params: NO_PARAMS.includes(method) ? [] : [ADDRESS, 'latest'] }),
      ),
    );
    return outcomes.map((outcome) =>
      outcome.status === 'fulfilled' ? outcome.value : chain_request_error(outcome.reason).code,
    );
  }

  test('go out as one batch POST, which anvil answers call by call', async () => {
    const balance = await fixture.read.getBalance({ address: ADDRESS });
    assert.deepEqual(await reads(), ['0x1237', `0x${balance.toString(16)}`, '0x0', '0x0']);
    assert.deepEqual(fixture.front.posts, [METHODS]);
  });

  test('a call that fails fails alone, and only it is retried', async () => {
    const balance = `0x${(await fixture.read.getBalance({ address: ADDRESS })).toString(16)}`;
    const unknown = [METHODS[0], 'eth_noSuchRead', ...METHODS.slice(2)];
    const cases = [
      // anvil's own refusal, which is not retried.
      ['a method the node does not know', 'eth_noSuchRead', 0, [unknown], -32601],
      // An error that is retried, answered once: the retry goes out alone and is answered.
      ['an internal error once', 'eth_getBalance', 1, [METHODS, ['eth_getBalance']], balance],
      // Answered every time: the read fails after its one retry.
      ['an internal error every time', 'eth_getBalance', Infinity, [METHODS, ['eth_getBalance']], -32603],
    ];
    for (const [name, second, faults, posts, outcome] of cases) {
      fixture.front.posts = [];
      let left = faults;
      fixture.front.answer_call = (method, text) => (method === 'eth_getBalance' && left-- > 0 ? refusal(-32603) : text);
      assert.deepEqual(await reads(second), ['0x1237', outcome, '0x0', '0x0'], name);
      assert.deepEqual(fixture.front.posts, posts, name);
    }
  });
});
