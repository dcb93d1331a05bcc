// Puts the wallet page's screens and dialogs together over the page's state and logic.
//
// deps:
//   document, state            the page and its page state record
//   invoke(command, args)      the shell's command call
//   market_domain              shown after "Requested by "
//   write_clipboard(text)      writes the address or text to the clipboard
//   refresh_context(), report_session(), connect_wallet(secret)   the page's session operations
//   vault                      load_vault, create_wallet_secret, parse_wallet_secret,
//                              store_wallet_secret, account_from_secret, write_active_marker,
//                              remove_wallet
//   send_transaction(request, review)   eth_sendTransaction through the wallet provider
//   mount_profile_view(container, model), refresh_profile(sheet, check_context)

import { create_open_wallet } from './home.js';
import { create_modal_runner } from './modal.js';
import { create_review_request } from './review.js';
import { create_screen_kit } from './screen.js';
import { create_window_calls } from './window_calls.js';

export { install_keyboard } from './keyboard.js';
export { install_close_buttons } from './screen.js';

export function create_wallet_ui(deps) {
  deps.document.body.classList.add('is-running');
  const window_calls = create_window_calls(deps.invoke);
  const kit = create_screen_kit({ document: deps.document, state: deps.state, window_calls });
  const run_modal = create_modal_runner({
    state: deps.state,
    window_calls,
    close_profile: kit.close_profile,
    clear_dialog: kit.clear_dialog,
  });
  const wired = { ...deps, kit, window_calls, run_modal };
  return {
    make_text_element: kit.make_text_element,
    show_screen: kit.show_screen,
    add_button: kit.add_button,
    show_error: kit.show_error,
    close_profile: kit.close_profile,
    set_visible: window_calls.set_visible,
    run_modal,
    review_request: create_review_request(wired),
    open_wallet: create_open_wallet(wired),
  };
}
