// The wallet page's logic: start-up, the session and the request channel. No DOM here.
//
// The screens plug in through `ui(page)`, called once while the page is made; it returns
//   open_wallet()                the home dialog (eth_requestAccounts, quill_openWallet): resolves
//                                with the connected address, rejects with cancelled_error;
//   review_request(record)       the approval dialog for a ReviewRequest {title, rows, detail}:
//                                resolves on approval, rejects with cancelled_error;
//   show_screen(title, subtitle) replaces the content (also used for "Wallet unavailable").
// The dialog runner keeps `page.state.cancel_modal` set to a function that ends the open dialog
// with cancelled_error while one is open (Escape, the scrim and the close button call it too);
// the page calls it on a "cancel" message and whenever a context read finds a new epoch.
// For its screens the UI uses page.state (current_epoch, market_active, current_account,
// wallet_connected), page.vault, page.provider, page.chain_client, refresh_context,
// report_session, connect_wallet, disconnect_wallet (lock), remove_local_wallet and
// refresh_wallet_contracts (the approved contracts, with page.approvals' code-hash cache).
import { page_class_of } from './base/wallet_methods.js';
import { define_robinhood_chain, make_chain_client } from './base/chain.js';
import { create_contract_approvals, load_wallet_contracts } from './trade/contracts.js';
import { cancelled_error, is_page_error } from './base/errors.js';
import { WalletProvider } from './provider.js';
import { create_recovery_records } from './transactions/recovery_records.js';
import { prepare_trade_review } from './trade/trade_step.js';
import { create_vault } from './account/vault.js';

export const UNAVAILABLE_TITLE = 'Wallet unavailable';
export const UNAVAILABLE_SUBTITLE = 'Unlock your system credential store, then reopen quillmarket.';
const DEFAULT_FAILURE_MESSAGE = 'The local wallet could not complete this request.';
const DEFAULT_FAILURE_CODE = -32000;

// The shell reads a failure's code as a signed 32-bit integer and refuses anything else.
const is_error_code = (code) => Number.isInteger(code) && code >= -(2 ** 31) && code < 2 ** 31;

function failure_of(reason) {
  return {
    code: is_error_code(reason?.code) ? reason.code : DEFAULT_FAILURE_CODE,
    message: is_page_error(reason) ? reason.message : DEFAULT_FAILURE_MESSAGE,
  };
}

// `shell`: invoke(command, args) and channel(callback). `rpc_url`: the chain's endpoint.
// `now`: the clock of the provider's session limit.
export function create_wallet_page({ shell, rpc_url, ui, now }) {
  const invoke = (command, args = {}) => shell.invoke(command, args);
  const state = {
    current_epoch: 0,
    market_active: true,
    current_account: null,
    wallet_connected: false,
    cancel_modal: null,
  };
  const robinhood_chain = define_robinhood_chain(rpc_url);
  const chain_client = make_chain_client(robinhood_chain);
  const vault = create_vault(invoke);
  const approvals = create_contract_approvals(invoke, now);
  let screens;

  const cancel_open_dialog = () => state.cancel_modal?.();

  // A read answered before a "cancel" can arrive after it: the epoch only moves forward.
  async function refresh_context() {
    const context = await invoke('wallet_context');
    if (context.epoch > state.current_epoch) {
      state.current_epoch = context.epoch;
      cancel_open_dialog();
    }
    state.market_active = context.active;
    return context;
  }

  const report_session = () =>
    invoke('wallet_session', {
      address: state.current_account?.address ?? null,
      connected: state.wallet_connected,
    });

  async function connected_account() {
    await refresh_context();
    return state.wallet_connected ? state.current_account : null;
  }

  async function restore_session() {
    state.wallet_connected = await vault.read_active_marker();
    if (state.wallet_connected) {
      const secret = await vault.load_vault();
      state.current_account = secret === null ? null : await vault.account_of(secret);
    }
    if (state.current_account === null) state.wallet_connected = false;
    await report_session();
  }

  async function connect_wallet(secret) {
    state.current_account = await vault.account_of(secret);
    state.wallet_connected = true;
    await vault.write_active_marker(true);
    await report_session();
    return state.current_account.address;
  }

  function forget_session() {
    state.wallet_connected = false;
    state.current_account = null;
    vault.forget_account();
  }

  // The marker first: a disconnect that cannot be stored (a locked keyring) changes nothing, so
  // the page, the market and the next start still agree that the wallet is connected.
  async function disconnect_wallet() {
    await vault.write_active_marker(false);
    forget_session();
    await report_session();
  }

  async function remove_local_wallet() {
    await vault.remove_wallet();
    forget_session();
    await report_session();
  }

  const provider = new WalletProvider(
    [robinhood_chain],
    {
      account: connected_account,
      connect: () => screens.open_wallet(),
      review: (record, epoch) => screens.review_request(record, epoch),
      active: () => state.market_active,
      revision: () => state.current_epoch,
      changed: () => {},
    },
    { now, records: create_recovery_records(invoke) },
  );

  async function run_request(message) {
    const context = await refresh_context();
    // A newer context, or a "cancel" that came during the read, has moved the epoch on.
    if (state.current_epoch !== message.epoch || !context.active) throw cancelled_error();
    const page_class = page_class_of(message.method);
    if (page_class === 'open_wallet') return screens.open_wallet();
    if (page_class === 'disconnect') {
      await disconnect_wallet();
      return null;
    }
    // Bound to the message's epoch: a cancel that comes while the contracts load must end it.
    const { method, params, epoch } = message;
    const account = state.current_account;
    if (page_class !== 'send' || account === null) return provider.request(method, params, undefined, epoch);
    const trade_review = await prepare_trade_review({
      transaction: params[0],
      account,
      epoch,
      approvals,
      chain_client,
      review_request: screens.review_request,
      refresh_context,
      current_account: () => state.current_account,
    });
    return provider.request(method, params, trade_review, epoch);
  }

  async function answer_request(message) {
    const { id, epoch } = message;
    try {
      const result = await run_request(message);
      await invoke('wallet_result', { id, epoch, result: result ?? null, failure: null });
    } catch (reason) {
      try {
        await invoke('wallet_result', { id, epoch, result: null, failure: failure_of(reason) });
      } catch {
        cancel_open_dialog();
      }
    }
    try {
      await invoke('wallet_finished', { id });
    } catch {
      cancel_open_dialog();
    }
  }

  // Each request runs as a task of its own; the returned promise ends with it.
  function handle_wallet_message(message) {
    state.current_epoch = message.epoch;
    if (message.method === 'cancel') {
      cancel_open_dialog();
      return Promise.resolve();
    }
    return answer_request(message);
  }

  async function start() {
    const channel = shell.channel((message) => {
      handle_wallet_message(message);
    });
    // Warms the shell's manifest cache while the page starts.
    load_wallet_contracts(invoke, now).catch(() => {});
    try {
      const context = await invoke('wallet_context');
      state.current_epoch = context.epoch;
      await restore_session();
      await invoke('wallet_ready', { channel });
    } catch {
      screens.show_screen(UNAVAILABLE_TITLE, UNAVAILABLE_SUBTITLE);
      invoke('wallet_visible', { visible: true }).catch(() => {});
    }
  }

  const page = {
    state,
    vault,
    approvals,
    refresh_wallet_contracts: approvals.refresh_wallet_contracts,
    provider,
    robinhood_chain,
    chain_client,
    refresh_context,
    report_session,
    connected_account,
    connect_wallet,
    disconnect_wallet,
    remove_local_wallet,
    handle_wallet_message,
    start,
  };
  screens = ui(page);
  return page;
}
