import assert from 'node:assert/strict';
import { test } from 'node:test';

import { install_bridge } from '../../web/bridge/install.js';
import { DECLARED, MARKET_ORIGIN, fake_shell, fake_window, settle } from './fake_page.js';

function installed({ href = `${MARKET_ORIGIN}/market`, metas = DECLARED, ...page } = {}) {
  const win = fake_window({ href, metas, ...page });
  const shell = fake_shell();
  const events = [];
  for (const type of ['quill-native-ready', 'quill-native-visibility']) {
    win.addEventListener(type, () => events.push(type));
  }
  install_bridge(win, shell, MARKET_ORIGIN);
  return { win, shell, events, load: () => win.document.dispatchEvent(new Event('DOMContentLoaded')) };
}

const navigations = (shell) =>
  shell.calls.filter((call) => call.args.method === 'quill_navigate').length;

test('activates at DOMContentLoaded on a declared market page', () => {
  const { win, events, load } = installed();
  assert.equal(win.quillNative, undefined);
  load();
  assert.equal(win.quillNative.version, 1);
  assert.equal(typeof win.__quillDesktopEvent, 'function');
  assert.deepEqual(events, ['quill-native-ready']);
  load();
  assert.deepEqual(events, ['quill-native-ready']);
});

test('activates at once when the document has already loaded', () => {
  const { win, events } = installed({ ready_state: 'interactive' });
  assert.ok(win.quillNative);
  assert.deepEqual(events, ['quill-native-ready']);
});

test('pages that do not qualify stay without a bridge', () => {
  const pages = [
    { metas: { 'quill-product': 'market2' } },
    { metas: { 'quill-native-policy': '2' } },
    { metas: { 'quill-product': 'market', 'quill-native-policy': '2' } },
    { metas: { 'quill-product': 'market2', 'quill-native-policy': '2 ' } },
    { href: `${MARKET_ORIGIN}/market/settings` },
    { href: `${MARKET_ORIGIN}/market?q=%zz` },
    { top_level: false },
  ];
  for (const page of pages) {
    const { win, events, load } = installed(page);
    load();
    assert.equal(win.quillNative, undefined, JSON.stringify(page));
    assert.deepEqual(events, []);
  }
});

test('a document that starts on a refused route stays without a bridge after moving', () => {
  const { win, load } = installed({ href: `${MARKET_ORIGIN}/settings` });
  win.history.pushState(null, '', '/market');
  load();
  assert.equal(win.quillNative, undefined);
});

test('route changes are reported with quill_navigate', async () => {
  const { win, shell, load } = installed();
  load();
  win.history.pushState({}, '', '/market');
  assert.equal(navigations(shell), 0);
  win.history.pushState({}, '', '/market?tab=2');
  win.history.replaceState({}, '', '/market?tab=2#cards');
  assert.equal(navigations(shell), 2);
  win.dispatchEvent(new Event('popstate'));
  win.dispatchEvent(new Event('popstate'));
  assert.equal(navigations(shell), 4);
  assert.deepEqual(shell.calls[0].args, { method: 'quill_navigate', params: [] });
  for (const call of shell.calls) call.reject('refused');
  await settle();
});

test('outside the routes requests are refused and desktop events unheard', async () => {
  const { win, shell, load } = installed();
  load();
  const heard = [];
  win.quillNative.provider.on('accountsChanged', (value) => heard.push(value));
  win.history.pushState(null, '', '/settings');
  assert.equal(navigations(shell), 1);
  await assert.rejects(win.quillNative.provider.request({ method: 'eth_accounts' }), {
    code: 4001,
    message: 'Open quillmarket to use this wallet.',
  });
  win.__quillDesktopEvent({ name: 'accountsChanged', value: [] });
  win.history.pushState(null, '', '/market/inventory');
  win.__quillDesktopEvent({ name: 'accountsChanged', value: ['0x1'] });
  assert.deepEqual(heard, [['0x1']]);
  assert.equal(shell.calls.filter((call) => call.args.method === 'eth_accounts').length, 0);
});

test('desktop events set visibility and reach listeners', () => {
  const { win, events, load } = installed();
  load();
  const heard = [];
  const provider = win.quillNative.provider;
  provider.on('visibilityChanged', (value) => heard.push(value));
  win.__quillDesktopEvent({ name: 'visibilityChanged', value: false });
  assert.equal(win.quillNative.visible, false);
  win.__quillDesktopEvent({ name: 'visibilityChanged', value: 'yes' });
  assert.equal(win.quillNative.visible, false);
  assert.deepEqual(heard, [false, 'yes']);
  assert.deepEqual(events, ['quill-native-ready', 'quill-native-visibility']);

  provider.on('accountsChanged', () => {
    throw new Error('page bug');
  });
  provider.on('accountsChanged', (value) => heard.push(value));
  assert.throws(() => win.__quillDesktopEvent({ name: 'accountsChanged', value: [] }));
  assert.deepEqual(heard, [false, 'yes']);
});

function click_on(win, button) {
  const page_heard = [];
  win.document.addEventListener('click', () => page_heard.push('capture'), true);
  win.document.addEventListener('click', () => page_heard.push('bubble'));
  const event = new Event('click', { cancelable: true });
  const inner = { closest: (selector) => (selector === 'button.hud-profile' ? button : null) };
  Object.defineProperty(event, 'target', { value: inner });
  win.document.dispatchEvent(event);
  return { prevented: event.defaultPrevented, page_heard };
}

test('the profile button opens the wallet unless it asks to connect', async () => {
  const labelled = (label) => ({ getAttribute: (name) => (name === 'aria-label' ? label : null) });
  const cases = [
    [labelled('Open profile'), true],
    [labelled(null), true],
    [labelled('Connect wallet'), false],
    [null, false],
  ];
  for (const [button, opens] of cases) {
    const { win, shell, load } = installed();
    load();
    const { prevented, page_heard } = click_on(win, button);
    assert.equal(prevented, opens);
    assert.deepEqual(page_heard, opens ? [] : ['capture', 'bubble']);
    assert.deepEqual(
      shell.calls.map((call) => call.args.method),
      opens ? ['quill_openWallet'] : [],
    );
    for (const call of shell.calls) call.reject({ code: 4001, message: 'Wallet request cancelled.' });
    await settle();
  }
});
