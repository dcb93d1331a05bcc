// The bridge's route test and the shell's market URL policy must agree on every URL, except where
// the bridge is stricter by design: more than one trailing "/", a malformed percent escape
// anywhere, or a "." or ".." piece of the decoded address.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import { is_allowed_market_href } from '../../web/bridge/route.js';

const verdicts_tool = process.env.QUILL_MARKET_URL_VERDICTS;
const host = process.env.QUILL_MARKET_HOST ?? 'market.test';

// mulberry32: the same URLs on every run.
function random_source(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function generate_urls(count) {
  const random = random_source(0x5eed);
  const pick = (items) => items[Math.floor(random() * items.length)];
  // Mostly well-formed parts, so that many URLs reach the route grammar.
  const part = (good, bad) => (random() < 0.85 ? pick(good) : pick(bad));
  const word = (good, bad, max) =>
    Array.from({ length: Math.floor(random() * max) }, () => (random() < 0.9 ? pick(good) : pick(bad))).join('');

  const schemes = [['https'], ['HTTPS', 'http', 'wss']];
  const userinfos = [[''], ['user@', ':pw@', 'user:pw@', '@', 'a%zz@']];
  const hosts = [[host, host.toUpperCase(), `${host}.`], [`sub.${host}`, `${host}.evil.test`, 'other.test']];
  const ports = [['', ':443', ':'], [':8443', ':0', ':1']];
  const roots = [['market', 'market2', 'quillmarket2'], ['Market', 'marketplace', '', 'settings', 'market%32', 'u']];
  const pages = [
    ['inventory', 'profile', 'create', 'studio', 'docs', 'quests', 'terms', 'privacy', 'delete-account'],
    ['Inventory', 'settings', 'u', 'packs', 'card', '.', '..', '%2e', '%2E%2e', 'profile%2F..'],
  ];
  const handle_chars = [['a', 'Z', '0', '_', '@', '-'], ['.', '%40', '%41', '%zz', '~', '!', '%', 'é', '/']];
  const slug_chars = [['a', 'z', '0', '9', '-'], ['_', 'A', '%2D', '.', '%']];
  const digits = [['0', '5', '9'], ['a', '%31']];
  const queries = [['', '?x=1', '?x=%2e%2e', '?a..b', '?q=%C3%A9'], ['?%zz', '?a/../b', '?..', '?%2e%2e', '?q=%E0%A4%A', '?/./', '?%', '?a%2F..%2Fb']];
  const fragments = [['', '#top', '#a#b', '#x.y'], ['#%zz', '#..', '#/../', '#%2e', '#%']];
  const slashes = [['', '', '/'], ['//', '///']];

  const card_id = () => {
    const length = pick([1, 2, 5, 77, 78, 78, 79]);
    return part(['1', '9'], ['0', 'a']) + Array.from({ length: length - 1 }, () => part(...digits)).join('');
  };
  const tail = () =>
    pick([
      () => '',
      () => `/${part(...pages)}`,
      () => `/u/${word(...handle_chars, 6)}`,
      () => `/packs/${word(...slug_chars, 6)}`,
      () => `/card/${word(...slug_chars, 5)}/${card_id()}`,
      () => `/u/${word(...handle_chars, 3)}/${word(...handle_chars, 2)}`,
      () => `/${part(...pages)}/${part(...pages)}`,
    ])();

  const urls = [];
  for (let i = 0; i < count; i += 1) {
    const path = (random() < 0.03 ? '/' : '') + `/${part(...roots)}${tail()}${part(...slashes)}`;
    urls.push(
      `${part(...schemes)}://${part(...userinfos)}${part(...hosts)}${part(...ports)}${path}${part(...queries)}${part(...fragments)}`,
    );
  }
  return urls;
}

// The reason a URL may pass the shell and still fail the bridge, or nothing.
function stricter_in_bridge(href) {
  let decoded;
  try {
    decoded = decodeURIComponent(href);
  } catch {
    return 'malformed escape';
  }
  if (decoded.split(/[/?#]/).some((piece) => piece === '.' || piece === '..')) return 'dot piece';
  if (new URL(href).pathname.endsWith('//')) return 'trailing slashes';
  return null;
}

test('bridge and shell agree on market URLs', { skip: !verdicts_tool && 'QUILL_MARKET_URL_VERDICTS is not set' }, () => {
  // WebKit hands both tests the parsed and serialised address.
  const hrefs = [];
  for (const raw of generate_urls(20000)) {
    try {
      hrefs.push(new URL(raw).href);
    } catch {
      // Not a URL a page could be on.
    }
  }
  const run = spawnSync(verdicts_tool, { input: hrefs.join('\n') + '\n', encoding: 'utf8', maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, run.stderr);
  const shell_verdicts = run.stdout.trim().split('\n').map((line) => line === '1');
  assert.equal(shell_verdicts.length, hrefs.length);

  const origin = `https://${host}`;
  const seen = { agreed_allowed: 0, 'malformed escape': 0, 'dot piece': 0, 'trailing slashes': 0 };
  const unexplained = [];
  hrefs.forEach((href, i) => {
    const shell = shell_verdicts[i];
    const bridge = is_allowed_market_href(href, origin);
    if (shell === bridge) {
      if (shell) seen.agreed_allowed += 1;
      return;
    }
    const reason = shell ? stricter_in_bridge(href) : null;
    if (reason === null) unexplained.push({ href, shell, bridge });
    else seen[reason] += 1;
  });
  assert.deepEqual(unexplained.slice(0, 10), []);
  for (const [kind, times] of Object.entries(seen)) assert.ok(times > 0, `no URL covered: ${kind}`);
});
