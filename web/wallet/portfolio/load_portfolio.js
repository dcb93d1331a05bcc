// The connected account's cash, market identity and holdings, gathered in four parts at once. A
// part that fails only adds its notice; the reason inside it is not shown.
import { parseAbi } from 'viem';

import { ROBINHOOD_CHAIN_ID } from '../base/chain.js';
import { is_plain_object } from '../base/checks.js';
import { page_error } from '../base/errors.js';
import { INVALID_DATA, closed_error, object_list } from './market_api.js';

export const quote_sell_abi = parseAbi([
  'function quoteSell(address token, uint256 tokensIn) view returns (uint256)',
]);
// One sealed pack is 100,000 whole tokens of 18 decimals.
export const sealed_quote_scale = 100_000n * 10n ** 18n;

export const NOTICES = {
  balance: 'Cash balance unavailable.',
  identity: 'Profile identity unavailable.',
  price: 'USD estimate unavailable; ETH amounts remain authoritative.',
  inventory: 'Portfolio is still synchronizing. Refresh to try again.',
  large:
    'Large inventory: showing the first 300 rows per category. Open inventory for more; portfolio total is withheld.',
};

const PROFILES = '/quill/account-identity/profiles/';
const X_AVATARS = '/quill/account-identity/x-avatars/';
const PRICE = '/utils/eth-to-usd?eth=1';
const CATALOG = '/api/quillmarket2/runtime/versions';
const RUNTIME_BASE = '/api/quillmarket2/runtime/';
const LISTS = ['claims', 'nfts', 'sealed'];
const MAX_RUNTIMES = 256;
const MARKET_BATCH = 100;
const MAX_USERNAME = 80;
const MAX_CARD_NAME = 160;
const X_USERNAME = /^[A-Za-z0-9_]{1,32}$/;
const DECIMAL = /^[0-9]{1,78}$/;
const PLAIN_DECIMAL = /^[0-9]+(?:\.[0-9]+)?$/;
const TOKEN = /^0x[0-9a-fA-F]{40}$/;

function amount(text) {
  if (typeof text !== 'string' || !DECIMAL.test(text)) throw page_error('Invalid inventory amount.');
  return BigInt(text);
}

const same_address = (a, b) => typeof a === 'string' && typeof b === 'string' && a.toLowerCase() === b.toLowerCase();

// api: the market API client; load_contracts(): the verified contracts record.
export function create_portfolio_loader({ api, load_contracts }) {
  async function read_identity(address, abort) {
    const { profile } = await api.fetch_account_json(PROFILES + address, abort);
    if (!is_plain_object(profile) || !same_address(profile.address, address)) {
      throw page_error('Profile account mismatch.');
    }
    const identity = {};
    if (typeof profile.username === 'string' && profile.username.length <= MAX_USERNAME) {
      identity.username = profile.username;
    }
    const verified_x = profile.xVerified === true && typeof profile.xUsername === 'string' && X_USERNAME.test(profile.xUsername);
    const picture =
      api.safe_image_url(profile.avatarUrl) ?? (verified_x ? api.origin + X_AVATARS + profile.xUsername : undefined);
    if (picture !== undefined) identity.avatarUrl = picture;
    return identity;
  }

  async function read_price(abort) {
    const { usd } = await api.fetch_account_json(PRICE, abort);
    const rate = typeof usd === 'number' ? usd : typeof usd === 'string' && PLAIN_DECIMAL.test(usd) ? Number(usd) : NaN;
    if (!Number.isFinite(rate) || rate <= 0) throw page_error('Price unavailable.');
    return rate;
  }

  // The catalog's live runtimes of this chain, each as the verified manifest names it.
  async function verified_runtimes(abort) {
    const [catalog, contracts] = await Promise.all([api.fetch_account_json(CATALOG, abort), load_contracts()]);
    const live = object_list(catalog.versions, MAX_RUNTIMES).filter(
      (entry) => entry.chainId === ROBINHOOD_CHAIN_ID && entry.retired !== true,
    );
    if (live.length === 0) throw page_error('Runtime catalog unavailable.');
    return live.map((entry) => {
      const runtime = contracts.runtimes.find((known) => known.id === entry.id && same_address(known.market, entry.market));
      if (runtime === undefined) throw page_error('The market runtime is not in the verified contract manifest.');
      return runtime;
    });
  }

  function add_claims(runtime, items, holdings) {
    let total = 0n;
    for (const entry of items) {
      if (entry.state !== 'revealed' && entry.state !== 'pending') continue;
      const id = amount(entry.id).toString();
      if (Array.isArray(entry.metadata)) throw page_error(INVALID_DATA);
      const { name } = is_plain_object(entry.metadata) ? entry.metadata : {};
      const priced = entry.state === 'revealed' && entry.cashable !== false;
      const holding = {
        id: `${runtime.id}:claim:${id}`,
        name: typeof name === 'string' && name.length <= MAX_CARD_NAME ? name : `Card #${id}`,
        kind: 'Card',
        quantity: '1',
      };
      if (priced) {
        holding.valueWei = amount(entry.payout);
        total += holding.valueWei;
      }
      holdings.push(holding);
    }
    return total;
  }

  function add_collected(runtime, items, holdings) {
    for (const entry of items) {
      const id = amount(entry.id).toString();
      holdings.push({ id: `${runtime.id}:nft:${id}`, name: `Collected card #${id}`, kind: 'NFT', quantity: '1' });
    }
  }

  // Quotes the held packs on the runtime's pool, batch after batch of the web API's markets. A
  // batch's quotes are asked at once, so the chain client sends them as one JSON-RPC batch; a
  // quote that fails leaves its pack unpriced and, once every pack is listed, fails the part.
  async function add_sealed(runtime, base, items, client, abort, holdings) {
    const held = items.filter((entry) => amount(entry.balance) > 0n);
    const ids = held.map((entry) => amount(entry.dropId).toString());
    let total = 0n;
    let failed = null;
    for (let start = 0; start < ids.length; start += MARKET_BATCH) {
      const batch = ids.slice(start, start + MARKET_BATCH);
      const query = new URLSearchParams({ ids: batch.join(',') });
      const answer = await api.fetch_account_json(`${base}/markets/batch?${query}`, abort);
      const markets = object_list(answer.markets, MARKET_BATCH);
      const packs = batch.map((id) => {
        const market = markets.find((candidate) => candidate.id === id);
        const entry = held.find((candidate) => candidate.dropId === id);
        if (market === undefined || entry === undefined || typeof market.token !== 'string' || !TOKEN.test(market.token)) {
          throw page_error('Sealed pack quote unavailable.');
        }
        return { id, token: market.token.toLowerCase(), balance: amount(entry.balance) };
      });
      if (abort.aborted) throw closed_error();
      // A uint256 by the ABI: an answer that does not decode as one fails its quote.
      const quotes = await Promise.allSettled(
        packs.map(({ token, balance }) =>
          client.readContract({
            address: runtime.pool.toLowerCase(),
            abi: quote_sell_abi,
            functionName: 'quoteSell',
            args: [token, balance * sealed_quote_scale],
          }),
        ),
      );
      packs.forEach(({ id, balance }, n) => {
        const holding = { id: `${runtime.id}:sealed:${id}`, name: `Sealed pack #${id}`, kind: 'Sealed', quantity: balance.toString() };
        if (quotes[n].status === 'fulfilled') {
          holding.valueWei = quotes[n].value;
          total += holding.valueWei;
        } else {
          failed ??= quotes[n].reason;
        }
        holdings.push(holding);
      });
    }
    if (failed !== null) throw failed;
    return total;
  }

  async function read_runtime(runtime, owner, client, abort, holdings) {
    const base = RUNTIME_BASE + runtime.id;
    const [claims, collected, sealed] = await Promise.all(
      LISTS.map((list) => api.fetch_inventory(base, list, owner, abort)),
    );
    let total = add_claims(runtime, claims.items, holdings);
    add_collected(runtime, collected.items, holdings);
    total += await add_sealed(runtime, base, sealed.items, client, abort, holdings);
    return { total, complete: claims.complete && collected.complete && sealed.complete };
  }

  async function read_inventory(address, client, abort, holdings) {
    const runtimes = await verified_runtimes(abort);
    // Every runtime ends before the part does, so no holding arrives after its notice.
    const outcomes = await Promise.allSettled(
      runtimes.map((runtime) => read_runtime(runtime, address, client, abort, holdings)),
    );
    const failed = outcomes.find((outcome) => outcome.status === 'rejected');
    if (failed !== undefined) throw failed.reason;
    return outcomes.reduce(
      ({ total, complete }, { value }) => ({ total: total + value.total, complete: complete && value.complete }),
      { total: 0n, complete: true },
    );
  }

  // progress(copy) hears each part's end while abort (an AbortSignal) has not fired.
  return async function load_portfolio(address, client, abort, progress) {
    const snapshot = { holdings: [], complete: false, notices: [] };
    const copy = () => ({ ...snapshot, holdings: [...snapshot.holdings], notices: [...snapshot.notices] });
    async function part(run, notice) {
      try {
        await run();
      } catch {
        snapshot.notices.push(notice);
      }
      if (!abort.aborted) progress(copy());
    }
    await Promise.all([
      part(async () => {
        snapshot.balanceWei = await client.getBalance({ address });
      }, NOTICES.balance),
      part(async () => Object.assign(snapshot, await read_identity(address, abort)), NOTICES.identity),
      part(async () => {
        snapshot.ethUsd = await read_price(abort);
      }, NOTICES.price),
      part(async () => {
        const { total, complete } = await read_inventory(address, client, abort, snapshot.holdings);
        snapshot.complete = complete;
        if (complete) snapshot.portfolioWei = total;
        else snapshot.notices.push(NOTICES.large);
      }, NOTICES.inventory),
    ]);
    if (abort.aborted) throw closed_error();
    return snapshot;
  };
}
