// The wallet page's logic: start-up and the request channel. No DOM here.
//
// The page is made over the session (account/session.js) and the screens, both made first:
//   open_wallet(transfers)       the home dialog (eth_requestAccounts, quill_openWallet): resolves
//                                with the connected address, rejects with cancelled_error;
//                                `transfers` (Transfers, below) are the Transfer screen's calls
//                                through this page's provider;
//   review_request(record, epoch)  the approval dialog for a ReviewRequest {title, rows, detail}:
//                                resolves on approval, rejects with cancelled_error;
//   show_screen(title, subtitle) replaces the content (also used for "Wallet unavailable");
//   cancel_dialog()              ends the open dialog with cancelled_error, if one is open;
//   dialog_hidden()              resolves once the dialog that ended last is off the screen.
// A "cancel" and a context read that finds a new epoch reach the open dialog as the session's
// epoch change, which the screens' dialog runner hears.
import { page_class_of } from './base/wallet_methods.js';
import { create_contract_approvals, load_wallet_contracts } from './trade/contracts.js';
import { DEFAULT_FAILURE, is_page_error } from './base/errors.js';
import { WalletProvider } from './provider.js';
import { create_recovery_records } from './transactions/recovery_records.js';
import { prepare_trade_review } from './trade/trade_step.js';

export const UNAVAILABLE_TITLE = 'Wallet unavailable';
export const UNAVAILABLE_SUBTITLE = 'Unlock your system credential store, then reopen quillmarket.';

// The shell reads a failure's code as a signed 32-bit integer and refuses anything else.
const is_error_code = (code) => Number.isInteger(code) && code >= -(2 ** 31) && code < 2 ** 31;

function failure_of(reason) {
  return {
    code: is_error_code(reason?.code) ? reason.code : DEFAULT_FAILURE.code,
    message: is_page_error(reason) ? reason.message : DEFAULT_FAILURE.message,
  };
}

// `shell`: invoke(command, args) and channel(callback). `session`: the page's session.
// `screens`: the page's screens (see above). `chain` and `chain_client`: the chain and its read
// client. `now`: the clock of the provider's session limit.
export function create_wallet_page({ shell, session, screens, chain, chain_client, now }) {
  const invoke = (command, args = {}) => shell.invoke(command, args);
  const approvals = create_contract_approvals(invoke, now);

  const provider = new WalletProvider([chain], {
    session,
    connect: () => open_wallet(),
    now,
    records: create_recovery_records(invoke),
  });

  /**
   * The home dialog's Transfer screen sends through this provider, bound to the epoch it gives,
   * with its own review step.
   * @typedef {object} Transfers
   * @property {(request: object, review: ReviewStep, epoch: number) => Promise<string>} send_transaction
   *   an eth_sendTransaction; resolves with the hash
   * @property {(hash: string, sent: {account: string, chainId: string}, epoch: number) => Promise<unknown>}
   *   acknowledge_transfer settles the hash's recovery record, as the market page does for its own
   */
  /** @type {Transfers} */
  const transfers = {
    send_transaction: (request, review, epoch) => provider.request('eth_sendTransaction', [request], review, epoch),
    acknowledge_transfer: (hash, { account, chainId }, epoch) =>
      provider.request('quill_transactionSaved', [{ hash, account, chainId }], null, epoch),
  };

  function open_wallet() {
    return screens.open_wallet(transfers);
  }

  async function run_request(message) {
    await session.check(message.epoch);
    const page_class = page_class_of(message.method);
    if (page_class === 'open_wallet') return open_wallet();
    if (page_class === 'disconnect') {
      await session.disconnect();
      return null;
    }
    // Bound to the message's epoch: a cancel that comes while the contracts load must end it.
    const { method, params, epoch } = message;
    const account = session.current_account;
    if (page_class !== 'send' || account === null) return provider.request(method, params, screens.review_request, epoch);
    const trade_review = await prepare_trade_review({
      transaction: params[0],
      account,
      epoch,
      session,
      approvals,
      chain_client,
      review_request: screens.review_request,
    });
    return provider.request(method, params, trade_review, epoch);
  }

  // An answer goes out once the dialog that ended last is off the screen: a request the market page
  // sends the moment it has the answer never finds the answered review still drawn.
  async function answer_request(message) {
    const { id, epoch } = message;
    try {
      const result = await run_request(message);
      await screens.dialog_hidden();
      await invoke('wallet_result', { id, epoch, result: result ?? null, failure: null });
    } catch (reason) {
      try {
        await screens.dialog_hidden();
        await invoke('wallet_result', { id, epoch, result: null, failure: failure_of(reason) });
      } catch {
        screens.cancel_dialog();
      }
    }
    try {
      await invoke('wallet_finished', { id });
    } catch {
      screens.cancel_dialog();
    }
  }

  // Each request runs as a task of its own; the returned promise ends with it.
  function handle_wallet_message(message) {
    if (message.method === 'cancel') {
      session.cancel(message.epoch);
      return Promise.resolve();
    }
    session.enter_epoch(message.epoch);
    return answer_request(message);
  }

  async function start() {
    const channel = shell.channel((message) => {
      handle_wallet_message(message);
    });
    // Warms the shell's manifest cache while the page starts.
    load_wallet_contracts(invoke, now).catch(() => {});
    try {
      await session.restore();
      await invoke('wallet_ready', { channel });
    } catch {
      screens.show_screen(UNAVAILABLE_TITLE, UNAVAILABLE_SUBTITLE);
      invoke('wallet_visible', { visible: true }).catch(() => {});
    }
  }

  return { handle_wallet_message, start };
}
