import assert from 'node:assert/strict';
import { test } from 'node:test';

import { create_listener_registry } from '../../web/bridge/listeners.js';
import { create_provider, create_quill_native } from '../../web/bridge/provider.js';
import { to_provider_error } from '../../web/bridge/provider_error.js';
import { fake_shell, settle } from './fake_page.js';

function provider_with(shell, { active = () => true } = {}) {
  const listeners = create_listener_registry();
  const provider = create_provider({
    invoke: (command, args) => shell.invoke(command, args),
    is_active: active,
    listeners,
  });
  return { provider, listeners };
}

test('provider errors carry a numeric code and a message', () => {
  const cases = [
    [{ code: 4100, message: 'Connect the wallet first.' }, 4100, 'Connect the wallet first.'],
    ['Command wallet_request not allowed by ACL', -32000, 'The local wallet could not complete this request.'],
    [{ code: '4001', message: 7 }, -32000, 'The local wallet could not complete this request.'],
    [{ message: 'x' }, -32000, 'x'],
    [null, -32000, 'The local wallet could not complete this request.'],
    [undefined, -32000, 'The local wallet could not complete this request.'],
  ];
  for (const [reason, code, message] of cases) {
    const error = to_provider_error(reason);
    assert.ok(error instanceof Error);
    assert.deepEqual([error.code, error.message], [code, message], JSON.stringify(reason));
  }
});

test('a request sends wallet_request and settles with the shell answer', async () => {
  const shell = fake_shell();
  const { provider } = provider_with(shell);
  const accounts = provider.request({ method: 'eth_requestAccounts' });
  const failing = provider.request({ method: 'personal_sign', params: null });
  assert.deepEqual(
    shell.calls.map((call) => [call.command, call.args]),
    [
      ['wallet_request', { method: 'eth_requestAccounts', params: [] }],
      ['wallet_request', { method: 'personal_sign', params: null }],
    ],
  );
  shell.calls[0].resolve(['0xabc']);
  shell.calls[1].reject({ code: -32602, message: 'Invalid params.' });
  assert.deepEqual(await accounts, ['0xabc']);
  await assert.rejects(failing, { code: -32602, message: 'Invalid params.' });
});

test('at most 32 requests are under way', async () => {
  const shell = fake_shell();
  const { provider } = provider_with(shell);
  const under_way = Array.from({ length: 32 }, () => provider.request({ method: 'eth_call' }));
  await assert.rejects(provider.request({ method: 'eth_call' }), {
    code: -32005,
    message: 'Too many pending wallet requests.',
  });
  assert.equal(shell.calls.length, 32);
  shell.calls[0].reject('gone');
  await assert.rejects(under_way[0], { code: -32000 });
  const next = provider.request({ method: 'eth_call' });
  assert.equal(shell.calls.length, 33);
  shell.calls[32].resolve('0x');
  assert.equal(await next, '0x');
});

test('an inactive page is refused without touching the shell', async () => {
  const shell = fake_shell();
  const { provider } = provider_with(shell, { active: () => false });
  await assert.rejects(provider.request({ method: 'eth_accounts' }), {
    code: 4001,
    message: 'Open quillmarket to use this wallet.',
  });
  assert.equal(shell.calls.length, 0);
});

test('quillNative members map to wallet methods', async () => {
  const shell = fake_shell();
  const { provider } = provider_with(shell);
  const native = create_quill_native(provider);
  assert.equal(native.version, 1);
  assert.equal(native.visible, true);
  assert.equal(native.provider, provider);
  native.openWallet();
  native.disconnect();
  native.transactionSaved({ hash: '0x1' });
  assert.equal(native.haptic('heavy'), undefined);
  assert.deepEqual(
    shell.calls.map((call) => call.args),
    [
      { method: 'quill_openWallet', params: [] },
      { method: 'quill_disconnect', params: [] },
      { method: 'quill_transactionSaved', params: [{ hash: '0x1' }] },
    ],
  );
  for (const call of shell.calls) call.resolve(null);
  await settle();
});

test('listeners are kept once each, in the order added', () => {
  const shell = fake_shell();
  const { provider, listeners } = provider_with(shell);
  const heard = [];
  const first = (value) => heard.push(['first', value]);
  const second = (value) => heard.push(['second', value]);
  assert.equal(provider.on('accountsChanged', first), provider);
  provider.on('accountsChanged', second).on('accountsChanged', first);
  listeners.emit('accountsChanged', ['0x1']);
  provider.removeListener('accountsChanged', first).on('accountsChanged', first);
  assert.equal(provider.removeListener('neverUsed', first), provider);
  listeners.emit('accountsChanged', []);
  assert.deepEqual(heard, [
    ['first', ['0x1']],
    ['second', ['0x1']],
    ['second', []],
    ['first', []],
  ]);
});
