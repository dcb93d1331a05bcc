import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ADDRESS, MARKER_KEY, PHRASE, VAULT_KEY, memory_shell, shell_session } from '../support.mjs';

const VAULT = JSON.stringify({ kind: 'mnemonic', value: PHRASE });
const CONNECTED = { [VAULT_KEY]: VAULT, [MARKER_KEY]: '1' };

// A session over the in-memory shell, restored as at start-up, with the calls so far cleared.
// `made.cancel_dialog` stands for the open dialog, which ends on the session's epoch change.
async function restored({ items = {} } = {}) {
  const shell = memory_shell({ items });
  const made = { shell, ...shell_session(shell), cancel_dialog: () => {} };
  made.session.on_epoch_change(() => made.cancel_dialog());
  await made.session.restore();
  shell.calls.length = 0;
  return made;
}

test('session operations for the home dialog: connect, disconnect, remove', async () => {
  const made = await restored();
  assert.equal(await made.session.connect({ kind: 'mnemonic', value: PHRASE }), ADDRESS);
  assert.equal(made.shell.store.get(MARKER_KEY), '1');
  assert.equal((await made.session.connected_account()).address, ADDRESS);
  // A session that is not connected gives no account.
  const unconnected = await restored();
  assert.equal(await unconnected.session.connected_account(), null);
  await made.session.disconnect();
  assert.equal(made.shell.store.get(MARKER_KEY), '0');
  assert.equal(await made.session.connected_account(), null);
  await made.vault.store_wallet_secret({ kind: 'mnemonic', value: PHRASE });
  await made.session.connect({ kind: 'mnemonic', value: PHRASE });
  await made.session.remove();
  assert.equal(made.shell.store.has(VAULT_KEY), false);
  assert.equal(made.shell.store.get(MARKER_KEY), '0');
  assert.deepEqual(
    made.shell.named('wallet_session').map(({ args }) => args),
    [
      { address: ADDRESS, connected: true },
      { address: null, connected: false },
      { address: ADDRESS, connected: true },
      { address: null, connected: false },
    ],
  );
});

test('the home dialog reuses the start-up\'s account until a lock or a removal', async () => {
  for (const end of ['disconnect', 'remove']) {
    const made = await restored({ items: CONNECTED });
    const { vault, session } = made;
    const account = session.current_account;
    const home_account = async () => vault.account_of(await vault.load_vault());
    assert.equal(await home_account(), account, end);
    await session[end]();
    made.shell.store.set(VAULT_KEY, VAULT);
    assert.notEqual(await home_account(), account, end);
  }
});

// check(epoch) for a step bound to epoch 2, on a session at epoch 2 whose market was active.
// `context`: what the read answers; `cancel`: the epoch of a "cancel" that comes during the read.
test('check(epoch): on only while the epoch and the market-active flag both match', async () => {
  const CANCELLED = { code: 4001, message: 'Wallet request cancelled.' };
  const cases = [
    // [name, step's epoch, context, cancel, goes on, epoch after, dialog ended]
    ['same epoch, market active', 2, { epoch: 2, active: true }, null, true, 2, false],
    ['same epoch, market not active', 2, { epoch: 2, active: false }, null, false, 2, false],
    ['a newer epoch', 2, { epoch: 3, active: true }, null, false, 3, true],
    ['a newer epoch, market not active', 2, { epoch: 3, active: false }, null, false, 3, true],
    ['a step of an older epoch', 1, { epoch: 2, active: true }, null, false, 2, false],
    ['a cancel during the read', 2, { epoch: 2, active: true }, 3, false, 3, true],
  ];
  for (const [name, epoch, context, cancel, goes_on, epoch_after, ended] of cases) {
    const made = await restored();
    made.shell.context = { epoch: 2, active: true };
    await made.session.check(2);
    let cancelled = 0;
    made.cancel_dialog = () => (cancelled += 1);
    made.shell.context = context;
    const checked = made.session.check(epoch);
    if (cancel !== null) made.session.cancel(cancel);
    if (goes_on) assert.deepEqual(await checked, context, name);
    else await assert.rejects(checked, CANCELLED, name);
    assert.equal(made.session.is_current(epoch), goes_on, name);
    assert.equal(made.session.current_epoch, epoch_after, name);
    assert.equal(made.session.market_active, context.active, name);
    assert.equal(cancelled > 0, ended, name);
    assert.equal(made.shell.named('wallet_context').length, 2, `${name}: one read a check`);
  }
});
