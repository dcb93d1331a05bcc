// A JSON-RPC front on loopback before anvil: it forwards every POST and logs the raw
// transactions sent and the methods of each POST (`posts`, a batch's in its order).
// `before_call(method)` is awaited before each call is forwarded and `answer_call(method, text)`
// replaces anvil's answer to one call (in a batch, the answer keeps the call's id). For
// eth_sendRawTransaction, `on_send(raw)` runs once anvil has answered it and `lose_send_answer`
// cuts the connection instead of answering.
import { createServer } from 'node:http';
import { after, afterEach, before, beforeEach } from 'node:test';

import { ADDRESS, start_anvil, test_provider, viem } from '../support.mjs';

export const RECORD_KEY = `quillmarket.broadcast.v1.4663.${ADDRESS.toLowerCase()}`;

const FRESH = () => ({ sent: [], posts: [], before_call: null, on_send: null, lose_send_answer: false, answer_call: null });

function batch_answer(front, calls, text) {
  const answers = new Map(JSON.parse(text).map((answer) => [answer.id, answer]));
  return JSON.stringify(
    calls.map((call) => {
      const answer = JSON.stringify(answers.get(call.id));
      return { ...JSON.parse(front.answer_call(call.method, answer)), id: call.id };
    }),
  );
}

export async function start_chain_front(anvil_url) {
  const front = {
    ...FRESH(),
    url: '',
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
  const server = createServer(async (request, response) => {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const body = Buffer.concat(chunks).toString();
    const parsed = JSON.parse(body);
    const batch = Array.isArray(parsed);
    const calls = batch ? parsed : [parsed];
    front.posts.push(calls.map((call) => call.method));
    await Promise.all(calls.map((call) => front.before_call?.(call.method)));
    const answer = await fetch(anvil_url, { method: 'POST', headers: { 'content-type': 'application/json' }, body });
    let text = await answer.text();
    if (front.answer_call) text = batch ? batch_answer(front, calls, text) : front.answer_call(parsed.method, text);
    const sends = calls.filter((call) => call.method === 'eth_sendRawTransaction');
    for (const send of sends) {
      front.sent.push(send.params[0]);
      front.on_send?.(send.params[0]);
    }
    if (sends.length > 0 && front.lose_send_answer) {
      request.socket.destroy();
      return;
    }
    response.writeHead(answer.status, { 'content-type': 'application/json' }).end(text);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  front.url = `http://127.0.0.1:${server.address().port}`;
  return front;
}

// Registers, in the calling suite, anvil with a front and a chain state that every test starts
// from. `fixture.made(options)` gives a test provider on the front; `restore()` goes back to the
// starting state (the pool outlives a revert, so it is emptied first).
export function chain_fixture() {
  const fixture = {
    anvil: null,
    front: null,
    read: null,
    test: null,
    snapshot: null,
    made: (options = {}) => test_provider({ rpc_url: fixture.front.url, ...options }),
    stored: (shell) => JSON.parse(shell.store.get(RECORD_KEY)),
    async restore() {
      await fixture.test.request({ method: 'anvil_dropAllTransactions' });
      await fixture.test.revert({ id: fixture.snapshot });
      await fixture.test.setAutomine(true);
      fixture.snapshot = await fixture.test.snapshot();
    },
  };
  before(async () => {
    fixture.anvil = await start_anvil();
    fixture.front = await start_chain_front(fixture.anvil.url);
    const transport = viem.http(fixture.anvil.url);
    fixture.read = viem.createPublicClient({ transport });
    fixture.test = viem.createTestClient({ mode: 'anvil', transport });
  });
  after(async () => {
    await fixture.front?.close();
    await fixture.anvil?.stop();
  });
  beforeEach(async () => {
    fixture.snapshot = await fixture.test.snapshot();
    Object.assign(fixture.front, FRESH());
  });
  afterEach(() => fixture.restore());
  return fixture;
}
