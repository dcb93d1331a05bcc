// Shared pieces of the wallet page tests: viem for verifying, an in-memory stand-in for the
// shell's commands, and a local anvil node.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';

import { create_session } from '../../../web/wallet/account/session.js';
import { create_vault } from '../../../web/wallet/account/vault.js';
import { define_robinhood_chain, make_chain_client } from '../../../web/wallet/base/chain.js';
import { create_wallet_page } from '../../../web/wallet/page.js';
import { WalletProvider } from '../../../web/wallet/provider.js';
import { create_recovery_records } from '../../../web/wallet/transactions/recovery_records.js';

const web_require = createRequire(new URL('../../../web/package.json', import.meta.url));
export const viem = web_require('viem');
export const viem_accounts = web_require('viem/accounts');
export const bip39 = web_require('@scure/bip39');

// The well-known development phrase; its first account is anvil's funded account 0.
export const PHRASE = 'test test test test test test test test test test test junk';
export const ADDRESS = '0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266';
export const PRIVATE_KEY = '0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80';
export const VAULT_KEY = 'quillmarket.wallet.v1';
export const MARKER_KEY = 'quillmarket.wallet.active.v1';

export const test_account = () => viem_accounts.mnemonicToAccount(PHRASE);

// The test phrase's vault, connected to the market.
export const CONNECTED_ITEMS = Object.freeze({
  [VAULT_KEY]: JSON.stringify({ kind: 'mnemonic', value: PHRASE }),
  [MARKER_KEY]: '1',
});

// A provider over a page session of the in-memory shell, restored with the test phrase's account
// connected. The test moves the session as the page would: `shell.context` answers the next
// context read, next_epoch(session) is a "cancel", session.disconnect() leaves no account.
// `connect` and `review` stand for the home dialog and the page's review step (the review records
// what it is shown in `reviews`); `overrides` replace shell commands. The endpoint defaults to a closed port.
export async function test_provider({ connect, review, overrides = {}, rpc_url = 'http://127.0.0.1:9', now } = {}) {
  const shell = memory_shell({ items: CONNECTED_ITEMS, overrides });
  const { session } = shell_session(shell);
  await session.restore();
  const reviews = [];
  const review_step = review ?? (async (record) => void reviews.push(record));
  const provider = new WalletProvider([define_robinhood_chain(rpc_url)], {
    session,
    connect: connect ?? (async () => session.current_account.address),
    now,
    records: create_recovery_records((command, args) => shell.invoke(command, args)),
  });
  // A request the test makes without a review step is reviewed by `review`; without an epoch it
  // belongs to the epoch of the moment it is made.
  const request = provider.request.bind(provider);
  provider.request = (method, params, step = review_step, epoch = session.current_epoch) =>
    request(method, params, step, epoch);
  return { provider, session, shell, reviews };
}

// What a "cancel" message does: the session moves to the next epoch.
export const next_epoch = (session) => session.cancel(session.current_epoch + 1);

// Runs `before` each time the session's account signs with `method`, then signs.
export function before_signing(session, method, before) {
  const account = session.current_account;
  const sign = account[method];
  account[method] = async (...args) => {
    await before();
    return sign(...args);
  };
}

// The session over `shell`, as the page's entry makes it; `vault` is the session's.
export function shell_session(shell) {
  const invoke = (command, args = {}) => shell.invoke(command, args);
  const vault = create_vault(invoke);
  return { vault, session: create_session({ invoke, vault }) };
}

// The page over `shell` with `screens`, made as the page's entry makes it: the session, then the
// page. The endpoint defaults to a closed port.
export function page_over(shell, screens, rpc_url = 'http://127.0.0.1:9') {
  const { vault, session } = shell_session(shell);
  const chain = define_robinhood_chain(rpc_url);
  const page = create_wallet_page({ shell, session, screens, chain, chain_client: make_chain_client(chain) });
  return { page, session, vault };
}

export const settle = () => new Promise((resolve) => setImmediate(resolve));

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// The shell's page API over an in-memory credential store. `overrides[command](args)` replaces
// a command's answer (return a value, or throw to refuse). Every call is logged in `calls`.
export function memory_shell({ items = {}, overrides = {} } = {}) {
  const store = new Map(Object.entries(items));
  const shell = {
    store,
    calls: [],
    context: { epoch: 0, active: true },
    deliver: null,
    commands: {
      storage_get: ({ key }) => store.get(key) ?? null,
      storage_set: ({ key, value }) => {
        if (key === VAULT_KEY && store.has(key)) throw { code: -32602, message: 'A wallet already exists.' };
        store.set(key, value);
        return null;
      },
      storage_delete: ({ key }) => {
        store.delete(key);
        return null;
      },
      wallet_context: () => ({ ...shell.context }),
      wallet_contracts: () => ({ revision: 1, runtimes: [], expiresAt: 0 }),
    },
    async invoke(command, args) {
      shell.calls.push({ command, args });
      await null;
      const run = overrides[command] ?? shell.commands[command];
      return run === undefined ? null : run(args);
    },
    channel(callback) {
      shell.deliver = callback;
      return { toJSON: () => '__CHANNEL__:1' };
    },
    named: (command) => shell.calls.filter((call) => call.command === command),
  };
  return shell;
}

const ANVIL = web_require.resolve('@foundry-rs/anvil-linux-amd64/bin/anvil');

// Starts anvil on a free loopback port with the wallet's chain id.
export function start_anvil() {
  const child = spawn(ANVIL, ['--host', '127.0.0.1', '--port', '0', '--chain-id', '4663'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let output = '';
    const limit = setTimeout(() => reject(new Error(`anvil did not start: ${output}`)), 120_000);
    child.once('exit', (code) => reject(new Error(`anvil exited with ${code}: ${output}`)));
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const port = /Listening on 127\.0\.0\.1:(\d+)/.exec(output)?.[1];
      if (port === undefined) return;
      clearTimeout(limit);
      child.stdout.removeAllListeners('data');
      child.stdout.resume();
      child.removeAllListeners('exit');
      resolve({
        url: `http://127.0.0.1:${port}`,
        stop: () =>
          new Promise((done) => {
            child.once('exit', done);
            child.kill();
          }),
      });
    });
  });
}
