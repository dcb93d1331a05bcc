// load_portfolio and the profile refresh against a web API on loopback and anvil, whose pool
// contract quotes sealed packs.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { define_robinhood_chain, make_chain_client } from '../../../../web/wallet/base/chain.js';
import { cancelled_error } from '../../../../web/wallet/base/errors.js';
import { NOTICES, create_portfolio_loader } from '../../../../web/wallet/portfolio/load_portfolio.js';
import { create_market_api } from '../../../../web/wallet/portfolio/market_api.js';
import { create_profile_refresh, PORTFOLIO_NOTE } from '../../../../web/wallet/portfolio/profile_refresh.js';
import { create_profile_slot } from '../../../../web/wallet/ui/profile/slot.js';
import { start_api } from './market_api_server.mjs';
import { set_code } from '../trade/trade_chain.mjs';
import { start_chain_front } from '../transactions/chain_front.mjs';
import { deferred, start_anvil, viem } from '../support.mjs';

const ETH = 10n ** 18n;
const OWNER = '0x70997970C51812dc3A010C7d01b50e0d17dc79C8';
const MARKET = '0x5FbDB2315678afecb367f032d93F642f64180aa3';
const POOL = '0x' + '50'.repeat(20);
const TOKEN = '0x' + 'ab'.repeat(18) + '0102';

// The quoting pool's code: the last line of quote_pool.txt (its comment says what it answers).
const pool_code = readFileSync(new URL('./quote_pool.txt', import.meta.url), 'utf8').trim().split('\n').at(-1);
const quote_for = (packs) => packs * ETH + 0x0102n;

const contracts = {
  revision: 1,
  expiresAt: 0,
  runtimes: [{ id: 'r1', policy: 'v6-packs-v1', market: MARKET.toLowerCase(), pool: POOL }],
};

// The fixture service: one runtime with a priced and an unpriced card, a pending card, one of
// another state, a collected card and two sealed drops, one of them empty.
function fixture_answers() {
  const base = '/api/quillmarket2/runtime/r1';
  return {
    [`/quill/account-identity/profiles/${OWNER}`]: {
      json: {
        profile: { address: OWNER.toLowerCase(), username: 'alice_b', avatarUrl: 'http://evil.example/a.png', xVerified: true, xUsername: 'alice_b' },
      },
    },
    '/utils/eth-to-usd': { json: { usd: '2000' } },
    '/api/quillmarket2/runtime/versions': {
      json: {
        versions: [
          { id: 'r1', chainId: 4663, market: MARKET, retired: false },
          { id: 'gone', chainId: 4663, market: '0x' + '11'.repeat(20), retired: true },
          { id: 'elsewhere', chainId: 1, market: '0x' + '22'.repeat(20) },
        ],
      },
    },
    [`${base}/claims`]: {
      json: {
        items: [
          { id: '1', state: 'revealed', payout: String(ETH / 2n), metadata: { name: 'Ember Fox' } },
          { id: '2', state: 'revealed', cashable: false, payout: '9' },
          { id: '3', state: 'pending', payout: '7' },
          { id: '4', state: 'burned', payout: '5' },
        ],
        next: null,
      },
    },
    [`${base}/nfts`]: { json: { items: [{ id: '9' }], next: null } },
    [`${base}/sealed`]: { json: { items: [{ dropId: '7', balance: '2' }, { dropId: '8', balance: '0' }], next: null } },
    [`${base}/markets/batch`]: { json: { markets: [{ id: '7', token: TOKEN }] } },
  };
}

const HOLDINGS = [
  { id: 'r1:claim:1', name: 'Ember Fox', kind: 'Card', quantity: '1', valueWei: ETH / 2n },
  { id: 'r1:claim:2', name: 'Card #2', kind: 'Card', quantity: '1' },
  { id: 'r1:claim:3', name: 'Card #3', kind: 'Card', quantity: '1' },
  { id: 'r1:nft:9', name: 'Collected card #9', kind: 'NFT', quantity: '1' },
  { id: 'r1:sealed:7', name: 'Sealed pack #7', kind: 'Sealed', quantity: '2', valueWei: quote_for(2n) },
];

describe('the portfolio', () => {
  let anvil;
  let client;
  before(async () => {
    anvil = await start_anvil();
    client = make_chain_client(define_robinhood_chain(anvil.url));
    await set_code(client, POOL, pool_code);
    await client.request({ method: 'anvil_setBalance', params: [OWNER, `0x${(3n * ETH / 2n).toString(16)}`] });
  });
  after(() => anvil.stop());

  // Runs load_portfolio against the fixture service with `changes` made to its answers.
  async function load(changes = {}, { chain = client, progress = () => {} } = {}) {
    const answers = { ...fixture_answers(), ...changes };
    const server = await start_api((url) => {
      const key = `${url.pathname}${url.search}`;
      return answers[key] ?? answers[url.pathname];
    });
    try {
      const api = create_market_api({ origin: server.origin, image_hosts: [] });
      const load_portfolio = create_portfolio_loader({
        api,
        load_contracts: async () => (answers.contracts === undefined ? contracts : answers.contracts()),
      });
      const snapshot = await load_portfolio(OWNER, chain, new AbortController().signal, progress);
      return { snapshot, server };
    } finally {
      await server.stop();
    }
  }

  test('gathers cash, identity, price and holdings, with the pool quotes', async () => {
    const steps = [];
    const { snapshot, server } = await load({}, { progress: (step) => steps.push(step) });
    assert.ok(pool_code.includes(viem.toFunctionSelector('quoteSell(address,uint256)').slice(2)));
    assert.deepEqual(snapshot, {
      holdings: HOLDINGS,
      complete: true,
      notices: [],
      balanceWei: 3n * ETH / 2n,
      username: 'alice_b',
      avatarUrl: `${server.origin}/quill/account-identity/x-avatars/alice_b`,
      ethUsd: 2000,
      portfolioWei: ETH / 2n + quote_for(2n),
    });
    // One step per part, each a copy; the last is the whole snapshot.
    assert.equal(steps.length, 4);
    assert.deepEqual(steps.at(-1), snapshot);
    assert.notEqual(steps.at(-1).holdings, snapshot.holdings);
    // Retired and foreign runtimes are not read; the empty drop is not quoted.
    const paths = server.requests.map((request) => request.path + request.query);
    assert.ok(!paths.some((path) => /gone|elsewhere/.test(path)));
    assert.ok(paths.includes('/api/quillmarket2/runtime/r1/markets/batch?ids=7'));
  });

  test('each failing part gives its own notice and the others still load', async () => {
    const refusing_chain = { ...client, getBalance: () => Promise.reject(new Error('down')) };
    const sealed = (items) => ({ json: { items, next: null } });
    const cases = [
      ['balance', {}, refusing_chain, [NOTICES.balance]],
      ['identity answers 500', { [`/quill/account-identity/profiles/${OWNER}`]: { status: 500, json: {} } }, client, [NOTICES.identity]],
      [
        'identity of another account',
        { [`/quill/account-identity/profiles/${OWNER}`]: { json: { profile: { address: MARKET, username: 'mallory' } } } },
        client,
        [NOTICES.identity],
      ],
      ['price as 1e3', { '/utils/eth-to-usd': { json: { usd: '1e3' } } }, client, [NOTICES.price]],
      ['price 0', { '/utils/eth-to-usd': { json: { usd: 0 } } }, client, [NOTICES.price]],
      ['price negative', { '/utils/eth-to-usd': { json: { usd: -5 } } }, client, [NOTICES.price]],
      ['catalog answers 503', { '/api/quillmarket2/runtime/versions': { status: 503, json: {} } }, client, [NOTICES.inventory]],
      [
        'runtime missing from the manifest',
        { contracts: () => ({ ...contracts, runtimes: [{ ...contracts.runtimes[0], market: POOL }] }) },
        client,
        [NOTICES.inventory],
      ],
      ['catalog without a live runtime', { '/api/quillmarket2/runtime/versions': { json: { versions: [] } } }, client, [NOTICES.inventory]],
      ['drop id 007', { '/api/quillmarket2/runtime/r1/sealed': sealed([{ dropId: '007', balance: '1' }]) }, client, [NOTICES.inventory]],
      ['unlisted drop', { '/api/quillmarket2/runtime/r1/markets/batch': { json: { markets: [] } } }, client, [NOTICES.inventory]],
      [
        'bad token',
        { '/api/quillmarket2/runtime/r1/markets/batch': { json: { markets: [{ id: '7', token: '0x1234' }] } } },
        client,
        [NOTICES.inventory],
      ],
      ['bad amount', { '/api/quillmarket2/runtime/r1/sealed': sealed([{ dropId: '7', balance: '-1' }]) }, client, [NOTICES.inventory]],
      [
        'claim metadata as a list',
        { '/api/quillmarket2/runtime/r1/claims': sealed([{ id: '1', state: 'pending', metadata: [] }]) },
        client,
        [NOTICES.inventory],
      ],
      [
        'a cursor that repeats',
        {
          '/api/quillmarket2/runtime/r1/nfts': { json: { items: [{ id: '9' }], next: 'c1' } },
          '/api/quillmarket2/runtime/r1/nfts?owner=0x70997970C51812dc3A010C7d01b50e0d17dc79C8&limit=100&before=c1': {
            json: { items: [], next: 'c1' },
          },
        },
        client,
        [NOTICES.inventory],
      ],
    ];
    for (const [name, changes, chain, notices] of cases) {
      const { snapshot } = await load(changes, { chain });
      assert.deepEqual(snapshot.notices, notices, name);
      const failed = (part) => notices.includes(NOTICES[part]);
      assert.equal(snapshot.balanceWei === undefined, failed('balance'), name);
      assert.equal(snapshot.username === undefined, failed('identity'), name);
      assert.equal(snapshot.ethUsd === undefined, failed('price'), name);
      assert.equal(snapshot.portfolioWei === undefined, failed('inventory'), name);
      assert.equal(snapshot.complete, !failed('inventory'), name);
    }
  });

  test('a name past 80 characters and an unverified social name are left out', async () => {
    const profile = { address: OWNER, username: 'n'.repeat(81), xVerified: false, xUsername: 'alice' };
    const { snapshot } = await load({ [`/quill/account-identity/profiles/${OWNER}`]: { json: { profile } } });
    assert.deepEqual(snapshot.notices, []);
    assert.equal('username' in snapshot, false);
    assert.equal('avatarUrl' in snapshot, false);
  });

  test('a failed part keeps the holdings it had added', async () => {
    const { snapshot } = await load({
      '/api/quillmarket2/runtime/r1/markets/batch': { json: { markets: [{ id: '8', token: TOKEN }] } },
    });
    assert.deepEqual(snapshot.holdings, HOLDINGS.slice(0, 4));
    assert.equal(snapshot.portfolioWei, undefined);
  });

  // 100 held packs, each with a token of its own, so that every quote differs.
  function many_packs(count) {
    const ids = Array.from({ length: count }, (_, n) => String(n + 1));
    const token = (id) => '0x' + 'ab'.repeat(18) + Number(id).toString(16).padStart(4, '0');
    return {
      ids,
      quote: (id) => quote_for(1n) - 0x0102n + BigInt(id),
      changes: {
        '/api/quillmarket2/runtime/r1/sealed': { json: { items: ids.map((id) => ({ dropId: id, balance: '1' })), next: null } },
        '/api/quillmarket2/runtime/r1/markets/batch': { json: { markets: ids.map((id) => ({ id, token: token(id) })) } },
      },
    };
  }

  test("the packs' quotes go out as one batch; a failing quote leaves only its pack unpriced", async () => {
    const front = await start_chain_front(anvil.url);
    try {
      const chain = make_chain_client(define_robinhood_chain(front.url));
      const { ids, quote, changes } = many_packs(100);
      const cases = [
        ['every quote answers', null, []],
        ['the quote of pack 37 reverts', '37', [NOTICES.inventory]],
      ];
      for (const [name, failing, notices] of cases) {
        front.posts = [];
        front.answer_call =
          failing === null
            ? null
            : (method, text) =>
                JSON.parse(text).result === viem.toHex(quote(failing), { size: 32 })
                  ? JSON.stringify({ jsonrpc: '2.0', error: { code: 3, message: 'execution reverted' } })
                  : text;
        const { snapshot } = await load(changes, { chain });
        const calls = front.posts.filter((methods) => methods.includes('eth_call'));
        assert.deepEqual(calls, [Array(100).fill('eth_call')], name);
        assert.deepEqual(snapshot.notices, notices, name);
        const sealed = snapshot.holdings.filter((holding) => holding.kind === 'Sealed');
        assert.deepEqual(
          sealed,
          ids.map((id) => ({
            id: `r1:sealed:${id}`,
            name: `Sealed pack #${id}`,
            kind: 'Sealed',
            quantity: '1',
            ...(id === failing ? {} : { valueWei: quote(id) }),
          })),
          name,
        );
        // Without every quote, no total.
        const sum = ids.reduce((total, id) => total + quote(id), ETH / 2n);
        assert.equal(snapshot.portfolioWei, failing === null ? sum : undefined, name);
      }
    } finally {
      await front.close();
    }
  });

  test('an inventory past three pages withholds the total and the count', async () => {
    const page = (n) => ({ json: { items: [{ id: String(n) }], next: `c${n}` } });
    const query = `?owner=${OWNER}&limit=100`;
    const nfts = '/api/quillmarket2/runtime/r1/nfts';
    const { snapshot } = await load({
      [nfts]: page(1),
      [`${nfts}${query}&before=c1`]: page(2),
      [`${nfts}${query}&before=c2`]: page(3),
    });
    assert.deepEqual(snapshot.notices, [NOTICES.large]);
    assert.equal(snapshot.complete, false);
    assert.equal(snapshot.portfolioWei, undefined);
    assert.equal(snapshot.holdings.filter((holding) => holding.kind === 'NFT').length, 3);
  });

  // The fixture service (its first request for `held_path`, if any, held until release()) and a
  // load_portfolio over it.
  async function with_service(run, { answers = fixture_answers(), held_path } = {}) {
    const held = deferred();
    let holding = held_path !== undefined;
    const server = await start_api(async (url) => {
      if (holding && url.pathname === held_path) {
        holding = false;
        await held.promise;
      }
      return answers[url.pathname];
    });
    try {
      const load_portfolio = create_portfolio_loader({
        api: create_market_api({ origin: server.origin, image_hosts: [] }),
        load_contracts: async () => contracts,
      });
      await run({ server, load_portfolio, release: held.resolve });
    } finally {
      held.resolve();
      await server.stop();
    }
  }

  // A sheet that keeps every model it is given, and the profile slot showing it.
  function mounted_sheet(model = { address: OWNER, status: 'loading', cash: {}, portfolio: {} }) {
    const sheet = {
      model,
      models: [],
      update(next) {
        this.model = next;
        this.models.push(next);
      },
      destroy() {},
    };
    const profile = create_profile_slot();
    profile.show(sheet);
    return { sheet, profile };
  }

  const until = async (condition) => {
    while (!condition()) await new Promise((resolve) => setTimeout(resolve, 10));
  };

  test('the refresh draws each step, then the final model; notices go to the error line', async () => {
    const answers = { ...fixture_answers(), '/utils/eth-to-usd': { status: 500, json: {} } };
    await with_service(
      async ({ server, load_portfolio }) => {
        const { sheet, profile } = mounted_sheet({ address: OWNER, status: 'error', cash: {}, portfolio: {}, error: 'old' });
        const refresh = create_profile_refresh({ profile, load_portfolio, chain_client: client, clock: () => '09:05' });
        await refresh(sheet, async () => {});
        const { models } = sheet;
        assert.equal(models.length, 6);
        assert.deepEqual(models[0], { address: OWNER, status: 'loading', cash: {}, portfolio: {}, error: undefined });
        assert.ok(models.slice(1, 5).every((model) => model.status === 'loading'));
        assert.deepEqual(sheet.model, {
          address: OWNER,
          status: 'ready',
          username: 'alice_b',
          avatarUrl: `${server.origin}/quill/account-identity/x-avatars/alice_b`,
          asOf: '09:05',
          cash: { usd: undefined, eth: '1.5 ETH' },
          rate: undefined,
          portfolio: {
            usd: undefined,
            eth: '2.5 ETH',
            holdings: 5,
            partial: false,
            note: PORTFOLIO_NOTE,
            items: [
              { id: 'r1:claim:1', name: 'Ember Fox', quantity: '1 CARD', value: '0.5 ETH' },
              { id: 'r1:claim:2', name: 'Card #2', quantity: '1 CARD', value: 'UNPRICED' },
              { id: 'r1:claim:3', name: 'Card #3', quantity: '1 CARD', value: 'UNPRICED' },
              { id: 'r1:nft:9', name: 'Collected card #9', quantity: '1 NFT', value: 'UNPRICED' },
              { id: 'r1:sealed:7', name: 'Sealed pack #7', quantity: '2 SEALED', value: '2 ETH' },
            ],
          },
          error: NOTICES.price,
        });

        // A market that is no longer active after the load turns the sheet to an error.
        await refresh(sheet, () => Promise.reject(cancelled_error()));
        assert.equal(sheet.model.status, 'error');
        assert.equal(sheet.model.error, 'Wallet request cancelled.');
      },
      { answers },
    );
  });

  test('closing the sheet aborts its load: nothing reaches it later', async () => {
    await with_service(
      async ({ load_portfolio, release }) => {
        const { sheet, profile } = mounted_sheet();
        const refresh = create_profile_refresh({ profile, load_portfolio, chain_client: client });
        const running = refresh(sheet, async () => {});
        // The three other parts end while the price is held.
        await until(() => sheet.models.length === 4);
        profile.close();
        release();
        await running;
        assert.equal(sheet.models.length, 4);
      },
      { held_path: '/utils/eth-to-usd' },
    );
  });

  test('an aborted load reports no more progress and fails as closed', async () => {
    await with_service(
      async ({ load_portfolio, release }) => {
        const abort = new AbortController();
        const steps = [];
        const loading = load_portfolio(OWNER, client, abort.signal, (step) => steps.push(step));
        await until(() => steps.length === 3);
        abort.abort();
        release();
        await assert.rejects(loading, { message: 'Profile closed.' });
        assert.equal(steps.length, 3);
      },
      { held_path: '/api/quillmarket2/runtime/r1/sealed' },
    );
  });

  test('a sheet that is no longer mounted is not drawn on', async () => {
    await with_service(async ({ load_portfolio }) => {
      const { sheet, profile } = mounted_sheet();
      profile.close();
      const refresh = create_profile_refresh({ profile, load_portfolio, chain_client: client });
      // Neither its steps nor its end, nor a failure at the end.
      await refresh(sheet, async () => {});
      await refresh(sheet, () => Promise.reject(cancelled_error()));
      assert.deepEqual(
        sheet.models.map((model) => model.status),
        ['loading', 'loading'],
      );
    });
  });

  test('a new refresh aborts the one before', async () => {
    await with_service(
      async ({ server, load_portfolio, release }) => {
        const { sheet, profile } = mounted_sheet();
        const refresh = create_profile_refresh({ profile, load_portfolio, chain_client: client });
        const older = refresh(sheet, async () => {});
        await until(() => server.requests.some((request) => request.path === '/utils/eth-to-usd'));
        // The newer load waits at its end until the older one has ended and been seen.
        const older_seen = deferred();
        const newer = refresh(sheet, () => older_seen.promise);
        release();
        await older;
        assert.equal(sheet.model.status, 'loading');
        older_seen.resolve();
        await newer;
        assert.equal(sheet.model.status, 'ready');
        assert.equal(sheet.model.rate, '$2,000 / ETH');
      },
      { held_path: '/utils/eth-to-usd' },
    );
  });
});
