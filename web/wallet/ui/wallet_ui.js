// Puts the wallet page's screens and dialogs together over the session. The result is what the
// page calls: open_wallet(transfers), review_request, show_screen, cancel_dialog and
// dialog_hidden; and `dialog`, the dialog runner's state for the keyboard and the close buttons.

/**
 * What the screens are made with: the page's parts, which create_wallet_ui is given, and the
 * screen kit and the dialog runner's calls, which it adds for the screens.
 * @typedef {object} ScreenDeps
 * @property {Document} document the wallet page's document
 * @property {(command: string, args?: object) => Promise<unknown>} invoke the shell's command call
 * @property {object} session the page's session (account/session.js): its fields, check(epoch),
 *   connect(secret), disconnect() (the lock: marker "0", session cleared and reported) and
 *   remove() (remove_wallet, session cleared and reported); the open dialog ends on its epoch
 *   change
 * @property {object} vault load_vault, create_wallet_secret, store_wallet_secret
 * @property {(text: string) => object} parse_wallet_secret the vault's parse of a typed secret
 * @property {(secret: object) => Promise<object>} account_of the secret's account, which the
 *   vault keeps while it is loaded
 * @property {string} market_domain shown after "Requested by "
 * @property {(text: string) => Promise<void>} write_clipboard writes an address or a hash
 * @property {object} profile the profile slot (profile/slot.js) that refresh_profile draws on
 * @property {(sheet: object, check_context: () => Promise<void>) => Promise<void>} refresh_profile
 *   fills the mounted profile sheet (its model, update(model)), with the dialog's context check
 * @property {object} [kit] the screen kit (screen.js)
 * @property {object} [window_calls] wallet_visible and wallet_protection (window_calls.js)
 * @property {Function} [run_modal] the dialog runner's run_modal (modal.js)
 * @property {Function} [hold_step] the dialog runner's hold_step (modal.js)
 */

import { create_approval_gate } from './approval_gate.js';
import { create_open_wallet } from './home.js';
import { create_modal_runner } from './modal.js';
import { create_review_request } from './review.js';
import { create_screen_kit } from './screen.js';
import { create_window_calls } from './window_calls.js';

export { install_keyboard } from './keyboard.js';
export { install_close_buttons } from './screen.js';
export { create_profile_slot } from './profile/slot.js';

/** @param {ScreenDeps} deps */
export function create_wallet_ui(deps) {
  const { document, invoke, session, profile } = deps;
  const window = document.defaultView;
  const window_calls = create_window_calls(invoke, window);
  const gate = create_approval_gate({
    document,
    window,
    when_shown: window_calls.when_shown,
    when_redrawn: window_calls.when_redrawn,
  });
  const kit = create_screen_kit({ document, profile, window_calls, gate });
  const dialogs = create_modal_runner({
    window_calls,
    close_profile: profile.close,
    clear_dialog: kit.clear_dialog,
  });
  session.on_epoch_change(dialogs.cancel_dialog);
  /** @type {ScreenDeps} */
  const wired = { ...deps, kit, window_calls, run_modal: dialogs.run_modal, hold_step: dialogs.hold_step };
  document.body.classList.add('is-running');
  return {
    show_screen: kit.show_screen,
    review_request: create_review_request(wired),
    open_wallet: create_open_wallet(wired),
    cancel_dialog: dialogs.cancel_dialog,
    dialog_hidden: dialogs.when_hidden,
    dialog: dialogs.state,
  };
}
