// The web API client's limits and the inventory cursor rules, against a server on loopback.
import assert from 'node:assert/strict';
import { mock, test } from 'node:test';

import { create_market_api } from '../../../../web/wallet/portfolio/market_api.js';
import { start_api } from './market_api_server.mjs';

const OWNER = '0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266';
const open_signal = () => new AbortController().signal;
const items = (count, from = 0) => Array.from({ length: count }, (_, i) => ({ id: String(from + i) }));

async function with_api(answer, run) {
  const server = await start_api(answer);
  try {
    await run(create_market_api({ origin: server.origin, image_hosts: [] }), server);
  } finally {
    await server.stop();
  }
}

test('fetch_account_json asks without credentials or cache and keeps only JSON objects', async () => {
  const answers = {
    '/object': { json: { ok: true } },
    '/teapot': { status: 418, json: { ok: true } },
    '/redirected': { status: 302, json: {} },
    '/server-error': { status: 503, json: {} },
    '/list': { json: [1] },
    '/null': { body: 'null' },
    '/not-json': { body: '{"a":' },
    '/at-cap': { body: `"${'x'.repeat(1_999_998)}"` },
    '/large': { body: `{"a":"${'x'.repeat(2_000_000)}"}` },
    '/large-object-at-cap': { body: `{"a":"${'x'.repeat(1_999_992)}"}` },
  };
  await with_api((url) => answers[url.pathname], async (api, server) => {
    const outcome = (path) =>
      api.fetch_account_json(path, open_signal()).then(
        (value) => value,
        (error) => error.message,
      );
    assert.deepEqual(await outcome('/object'), { ok: true });
    assert.equal(await outcome('/teapot'), 'Account data is temporarily unavailable.');
    assert.equal(await outcome('/redirected'), 'Account data is temporarily unavailable.');
    assert.equal(await outcome('/server-error'), 'Account data is temporarily unavailable.');
    assert.equal(await outcome('/list'), 'Invalid account data.');
    assert.equal(await outcome('/null'), 'Invalid account data.');
    assert.equal(await outcome('/not-json'), 'Invalid account data.');
    // Exactly 2,000,000 characters are read; one more is too many.
    assert.equal(await outcome('/at-cap'), 'Invalid account data.');
    assert.equal((await outcome('/large-object-at-cap')).a.length, 1_999_992);
    assert.equal(await outcome('/large'), 'Inventory page too large.');
    assert.equal(await outcome('/missing'), 'Account data is temporarily unavailable.');
    const asked = server.requests.find((request) => request.path === '/object');
    assert.equal(asked.headers.cookie, undefined);
    assert.equal(asked.headers['cache-control'], 'no-cache');
  });
});

test('a closed sheet fails at once, and closing it ends a request in flight', { timeout: 60_000 }, async () => {
  await with_api(() => ({ stall: true }), async (api, server) => {
    const closed = new AbortController();
    closed.abort();
    await assert.rejects(api.fetch_account_json('/slow', closed.signal), { message: 'Profile closed.' });
    assert.equal(server.requests.length, 0);

    // The clock stands still, so only the closing can end the request.
    mock.timers.enable({ apis: ['setTimeout'] });
    try {
      const closing = new AbortController();
      const pending = api.fetch_account_json('/slow', closing.signal);
      while (server.requests.length === 0) await new Promise((resolve) => setImmediate(resolve));
      closing.abort();
      await assert.rejects(pending, { message: 'Profile closed.' });
    } finally {
      mock.timers.reset();
    }
  });
});

test('an answer, or its body, that takes more than 10 s fails', async (t) => {
  const answers = { '/no-answer': { stall: true }, '/slow-body': { stall: true, body: '{"a":' } };
  await with_api((url) => answers[url.pathname], async (api, server) => {
    for (const path of Object.keys(answers)) {
      await t.test(path, async () => {
        mock.timers.enable({ apis: ['setTimeout'] });
        try {
          const seen = server.requests.length;
          const pending = api.fetch_account_json(path, open_signal());
          // The server has the request (and has sent what it sends) before the clock moves.
          while (server.requests.length === seen) await new Promise((resolve) => setImmediate(resolve));
          await new Promise((resolve) => setImmediate(resolve));
          mock.timers.tick(9_999);
          let settled = false;
          pending.finally(() => (settled = true)).catch(() => {});
          for (let i = 0; i < 20; i += 1) await new Promise((resolve) => setImmediate(resolve));
          assert.equal(settled, false);
          mock.timers.tick(1);
          await assert.rejects(pending, { message: 'Account data is temporarily unavailable.' });
        } finally {
          mock.timers.reset();
        }
      });
    }
  });
});

test('inventory lists follow their cursors for at most three pages', async () => {
  // Per list, the pages by their `before` cursor ("first" for the first page, which has none).
  const lists = {
    one: { first: { items: items(2), next: null } },
    three: {
      first: { items: items(100), next: 'c1' },
      c1: { items: items(100, 100), next: 'c2' },
      c2: { items: items(100, 200), next: null },
    },
    more: {
      first: { items: items(100), next: 'c1' },
      c1: { items: items(100, 100), next: 'c2' },
      c2: { items: items(100, 200), next: 'c3' },
    },
    repeated: { first: { items: items(1), next: 'c1' }, c1: { items: items(1, 1), next: 'c1' } },
    back_to_first: {
      first: { items: items(1), next: 'c1' },
      c1: { items: items(1, 1), next: 'c2' },
      c2: { items: items(1, 2), next: 'c1' },
    },
    empty_cursor: { first: { items: items(1), next: '' } },
    long_cursor: { first: { items: items(1), next: 'c'.repeat(501) } },
    longest_cursor: { first: { items: items(1), next: 'c'.repeat(500) }, ['c'.repeat(500)]: { items: [], next: null } },
    number_cursor: { first: { items: items(1), next: 7 } },
    no_next: { first: { items: items(1) } },
    over_100: { first: { items: items(101), next: null } },
    not_a_list: { first: { items: { 0: {} }, next: null } },
    not_objects: { first: { items: [{}, 'x'], next: null } },
  };
  await with_api(
    (url) => {
      const before = url.searchParams.has('before') ? url.searchParams.get('before') : 'first';
      const page = lists[url.pathname.split('/').pop()]?.[before];
      return page && { json: page };
    },
    async (api, server) => {
      const read = (list) =>
        api.fetch_inventory('/api/quillmarket2/runtime/r1', list, OWNER, open_signal()).then(
          ({ items: got, complete }) => ({ count: got.length, complete }),
          (error) => error.message,
        );
      const expected = {
        one: { count: 2, complete: true },
        three: { count: 300, complete: true },
        more: { count: 300, complete: false },
        repeated: 'Inventory cursor did not advance.',
        back_to_first: 'Inventory cursor did not advance.',
        empty_cursor: 'Inventory cursor did not advance.',
        long_cursor: 'Inventory cursor did not advance.',
        longest_cursor: { count: 1, complete: true },
        number_cursor: 'Inventory cursor did not advance.',
        no_next: 'Inventory cursor did not advance.',
        over_100: 'Invalid inventory page.',
        not_a_list: 'Invalid inventory page.',
        not_objects: 'Invalid account data.',
      };
      for (const [list, outcome] of Object.entries(expected)) assert.deepEqual(await read(list), outcome, list);
      // The query: owner, limit, then the cursor; a fourth page is never asked for.
      const more = server.requests.filter((request) => request.path.endsWith('/more'));
      assert.deepEqual(
        more.map((request) => request.query),
        [`?owner=${OWNER}&limit=100`, `?owner=${OWNER}&limit=100&before=c1`, `?owner=${OWNER}&limit=100&before=c2`],
      );
    },
  );
});

test('pictures come only over https from the allowed hosts', () => {
  const api = create_market_api({
    origin: 'https://api.example',
    image_hosts: ['images.example', 'api.example', 'pbs.example'],
  });
  const cases = [
    ['https://images.example/a.png', 'https://images.example/a.png'],
    ['/quill/pic.png', 'https://api.example/quill/pic.png'],
    ['https://pbs.example/x/../y.jpg', 'https://pbs.example/y.jpg'],
    ['HTTPS://IMAGES.EXAMPLE/b', 'https://images.example/b'],
    ['http://images.example/a.png', undefined],
    ['https://user@images.example/a.png', undefined],
    ['https://user:pw@images.example/a.png', undefined],
    ['https://:pw@images.example/a.png', undefined],
    ['https://images.example:8443/a.png', undefined],
    ['https://other.example/a.png', undefined],
    ['//other.example/a.png', undefined],
    ['javascript:alert(1)', undefined],
    ['data:image/png;base64,AAAA', undefined],
    [`https://images.example/${'a'.repeat(1977)}`, `https://images.example/${'a'.repeat(1977)}`],
    [`https://images.example/${'a'.repeat(1978)}`, undefined],
    [42, undefined],
    [undefined, undefined],
  ];
  for (const [text, expected] of cases) assert.equal(api.safe_image_url(text), expected, String(text));
});
