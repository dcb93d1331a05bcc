// Puts the wallet page's screens and dialogs together over the page's logic.
//
// deps:
//   document                   the wallet page's document
//   invoke(command, args)      the shell's command call
//   page                       the page's logic: state (the page state record), vault
//                              (load_vault, create_wallet_secret, store_wallet_secret),
//                              refresh_context(), connect_wallet(secret), disconnect_wallet()
//                              (the lock: session cleared, marker "0", session reported) and
//                              remove_local_wallet() (remove_wallet, session cleared and reported)
//   parse_wallet_secret(text)  the vault's parse of a typed secret
//   account_of(secret)         the secret's account, which the vault keeps while it is loaded
//   market_domain              shown after "Requested by "
//   write_clipboard(text)      writes an address or a hash to the clipboard
//   send_transaction(request, review, epoch)   eth_sendTransaction through the wallet provider
//                              with review as its review step, bound to the epoch; resolves with
//                              the hash
//   acknowledge_transfer(hash, request, epoch)   quill_transactionSaved for a transfer's hash
//                              once the Transfer screen has shown it
//   refresh_profile(sheet, check_context)   the refresh that fills the profile sheet: takes
//                              the mounted sheet (its model, update(model)) and the dialog's
//                              context check
//
// The result is what the page's start-up and provider call: open_wallet, review_request,
// show_screen and the other screen operations.

import { create_approval_gate } from './approval_gate.js';
import { create_open_wallet } from './home.js';
import { create_modal_runner } from './modal.js';
import { create_review_request } from './review.js';
import { create_screen_kit } from './screen.js';
import { create_window_calls } from './window_calls.js';

export { install_keyboard } from './keyboard.js';
export { install_close_buttons } from './screen.js';

export function create_wallet_ui(deps) {
  const { document, invoke, page } = deps;
  const { state } = page;
  // The state the dialogs and screens keep.
  Object.assign(state, {
    modal_open: false,
    cancel_modal: null,
    cancel_transfer_review: null,
    profile_view: null,
    portfolio_abort: null,
    content_element: document.getElementById('content'),
  });
  const window_calls = create_window_calls(invoke);
  const gate = create_approval_gate({ document, window: document.defaultView });
  const kit = create_screen_kit({ document, state, window_calls, gate });
  const run_modal = create_modal_runner({
    state,
    window_calls,
    close_profile: kit.close_profile,
    clear_dialog: kit.clear_dialog,
  });
  const wired = { ...deps, state, kit, window_calls, run_modal };
  document.body.classList.add('is-running');
  return {
    make_text_element: kit.make_text_element,
    show_screen: kit.show_screen,
    add_button: kit.add_button,
    show_error: kit.show_error,
    close_profile: kit.close_profile,
    run_modal,
    review_request: create_review_request(wired),
    open_wallet: create_open_wallet(wired),
  };
}
