import assert from 'node:assert/strict';
import { test } from 'node:test';

import { is_allowed_market_href, MARKET_ROUTE_PATTERN } from '../../web/bridge/route.js';

const ORIGIN = 'https://market.test';

test('route pattern accepts the market routes only', () => {
  const cases = [
    ['/market', true],
    ['/market2', true],
    ['/quillmarket2/', true],
    ['/market/delete-account', true],
    ['/market/u/@Name_1-x', true],
    ['/market/packs/base-set-2', true],
    ['/market/card/foil-7/1', true],
    [`/market/card/foil-7/${'9'.repeat(78)}`, true],
    [`/market/card/foil-7/${'9'.repeat(79)}`, false],
    ['/market/card/foil-7/01', false],
    ['/market//', false],
    ['/Market', false],
    ['/market/settings', false],
    ['/market/u/', false],
    ['/market/u/a%40b', false],
    ['/market/packs/a_b', false],
    ['/marketplace', false],
    ['/', false],
  ];
  for (const [path, allowed] of cases) assert.equal(MARKET_ROUTE_PATTERN.test(path), allowed, path);
});

test('market href test', () => {
  const cases = [
    ['https://market.test/market', true],
    ['https://market.test:443/market/profile?tab=1#top', true],
    ['https://market.test/market/u/a%2540', false],
    ['https://market.test/market?q=%zz', false],
    ['https://market.test/market#%E0%A4%A', false],
    ['https://market.test/market?a/../b', false],
    ['https://market.test/market#/./', false],
    ['https://market.test/market?x=%2e%2e', true],
    ['https://market.test/market?%2e%2e', false],
    ['https://market.test/market?..', false],
    ['https://market.test/market?a..b', true],
    ['https://market.test/market//', false],
    ['https://user@market.test/market', false],
    ['https://:pw@market.test/market', false],
    ['https://market.test:8443/market', false],
    ['http://market.test/market', false],
    ['https://sub.market.test/market', false],
    ['/market', false],
    ['not a url', false],
  ];
  for (const [href, allowed] of cases) {
    assert.equal(is_allowed_market_href(href, ORIGIN), allowed, href);
  }
  assert.equal(is_allowed_market_href(undefined, ORIGIN), false);
});
