// The wallet page's session: the broker epoch, the market-active flag, the account and whether
// it is connected to the market, with the operations that change them. Only this module writes
// them; others read them here and hear a new epoch through on_epoch_change.
//
// `invoke(command, args)`: the shell's command call. `vault`: the account's vault (vault.js),
// which keeps the loaded secret's account until forget_account.
import { cancelled_error } from '../base/errors.js';

/**
 * What `wallet_context` answers: the broker's request epoch and whether the market page may be
 * served now.
 * @typedef {object} ShellContext
 * @property {number} epoch
 * @property {boolean} active
 */

export function create_session({ invoke, vault }) {
  let current_epoch = 0;
  let market_active = true;
  let current_account = null;
  let wallet_connected = false;
  const epoch_listeners = [];

  const epoch_changed = () => {
    for (const listener of epoch_listeners) listener();
  };

  // A read answered before a "cancel" can arrive after it: the epoch only moves forward.
  /** @returns {Promise<ShellContext>} */
  async function refresh() {
    const context = await invoke('wallet_context');
    if (context.epoch > current_epoch) {
      current_epoch = context.epoch;
      epoch_changed();
    }
    market_active = context.active;
    return context;
  }

  // The one rule for work bound to an epoch: it goes on only while the page is still in that
  // epoch and the market is active, as last read.
  const is_current = (epoch) => current_epoch === epoch && market_active;

  // Every step that acts for an epoch reads the context first: a "cancel" that came during the
  // read has moved the epoch on as well.
  /** @returns {Promise<ShellContext>} */
  async function check(epoch) {
    const context = await refresh();
    if (!is_current(epoch)) throw cancelled_error();
    return context;
  }

  // A wallet message carries the epoch the broker has reached.
  function enter_epoch(epoch) {
    current_epoch = epoch;
  }

  // A "cancel" ends the epoch's requests, whatever epoch it carries.
  function cancel(epoch) {
    current_epoch = epoch;
    epoch_changed();
  }

  const report = () =>
    invoke('wallet_session', { address: current_account?.address ?? null, connected: wallet_connected });

  async function connected_account() {
    await refresh();
    return wallet_connected ? current_account : null;
  }

  // Whether the account that a request started with is still the connected one, as last read.
  const holds_account = (account) => wallet_connected && current_account?.address === account.address;

  // The start-up's session: the shell's epoch, then the active marker and the stored secret.
  async function restore() {
    const context = await invoke('wallet_context');
    current_epoch = context.epoch;
    wallet_connected = await vault.read_active_marker();
    if (wallet_connected) {
      const secret = await vault.load_vault();
      current_account = secret === null ? null : await vault.account_of(secret);
    }
    if (current_account === null) wallet_connected = false;
    await report();
  }

  async function connect(secret) {
    current_account = await vault.account_of(secret);
    wallet_connected = true;
    await vault.write_active_marker(true);
    await report();
    return current_account.address;
  }

  function forget() {
    wallet_connected = false;
    current_account = null;
    vault.forget_account();
  }

  // The marker first: a disconnect that cannot be stored (a locked keyring) changes nothing, so
  // the page, the market and the next start still agree that the wallet is connected.
  async function disconnect() {
    await vault.write_active_marker(false);
    forget();
    await report();
  }

  async function remove() {
    await vault.remove_wallet();
    forget();
    await report();
  }

  return {
    get current_epoch() {
      return current_epoch;
    },
    get market_active() {
      return market_active;
    },
    get current_account() {
      return current_account;
    },
    get wallet_connected() {
      return wallet_connected;
    },
    on_epoch_change: (listener) => epoch_listeners.push(listener),
    is_current,
    check,
    enter_epoch,
    cancel,
    report,
    connected_account,
    holds_account,
    restore,
    connect,
    disconnect,
    remove,
  };
}
