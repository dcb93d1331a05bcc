import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import { UNREACHABLE_MESSAGE, chain_request_error } from '../../../../web/wallet/base/chain.js';
import { ADDRESS, test_provider } from '../support.mjs';

const UNREACHABLE = { message: UNREACHABLE_MESSAGE };
const BALANCE = ['eth_getBalance', [ADDRESS, 'latest']];
const answered = (error) => typeof error.message === 'string' && error.message !== UNREACHABLE_MESSAGE;

// An endpoint that answers each path its own way; nothing listens on port 9.
let server;
let origin;
const answers = {
  '/rpc-error': (response) =>
    response
      .setHeader('content-type', 'application/json')
      .end(JSON.stringify({ jsonrpc: '2.0', id: 1, error: { code: -32005, message: 'Rate limit reached.' } })),
  '/unavailable': (response) => response.writeHead(503, 'Service Unavailable').end('busy'),
  '/not-json': (response) => response.setHeader('content-type', 'text/plain').end('<html>'),
  '/cut': (response) => response.socket.destroy(),
};

before(async () => {
  server = createServer((request, response) => {
    request.resume();
    request.on('end', () => answers[request.url](response));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(() => new Promise((resolve) => server.close(resolve)));

test('a read answers the network sentence only when no answer came at all', async () => {
  for (const [name, url, expected] of [
    ['nothing listens', 'http://127.0.0.1:9', UNREACHABLE],
    ['the connection is cut before an answer', `${origin}/cut`, UNREACHABLE],
    ['the endpoint refuses', `${origin}/rpc-error`, { code: -32005, message: 'Rate limit reached.' }],
    ['an HTTP error status', `${origin}/unavailable`, answered],
    ['an answer that is not JSON', `${origin}/not-json`, answered],
  ]) {
    const { provider } = await test_provider({ rpc_url: url });
    await assert.rejects(provider.request(...BALANCE), expected, name);
  }
});

test('a transfer to an unreachable chain fails with the network sentence', async () => {
  const { provider, reviews } = await test_provider();
  await assert.rejects(
    provider.request('eth_sendTransaction', [{ from: ADDRESS, to: `0x${'ab'.repeat(20)}`, value: '0x1' }]),
    UNREACHABLE,
  );
  assert.deepEqual(reviews, []);
});

test("a TypeError that is not the transport's keeps its own message", () => {
  const message = 'Cannot convert 1.5 to a BigInt';
  assert.equal(chain_request_error(new TypeError(message)).message, message);
});
