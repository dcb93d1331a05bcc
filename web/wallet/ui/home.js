// The wallet home dialog: create, import, connect, and the connected wallet's profile sheet.

import { create_account_screens } from './account_screens.js';
import { create_transfer_screens } from './transfer.js';
import { cancelled_error } from '../base/errors.js';
import { HOME_TIMEOUT_MS } from './modal.js';
import { mount_profile_view } from './profile/sheet.js';

export const FUND_STEPS = ['COPY YOUR ADDRESS', 'SEND ETH ON ROBINHOOD CHAIN', 'REFRESH AFTER CONFIRMATION'];
export const LOADING_TEXT = 'Loading wallet…';
export const CREATING_TEXT = 'Creating wallet…';

// open_wallet(transfers) resolves with the connected account's address, or rejects with the
// cancelled error when the dialog is closed, locked or times out. `transfers`: the Transfer
// screen's calls (Transfers, page.js).
/** @param {ScreenDeps} deps */
export function create_open_wallet(deps) {
  const { kit, session, vault, run_modal, invoke, account_of } = deps;
  const { profile, refresh_profile, write_clipboard } = deps;

  return function open_wallet(transfers) {
    return run_modal((resolve, reject, is_open) => {
      const epoch = session.current_epoch;
      const close = () => reject(cancelled_error());

      // Every step calls this before it changes anything.
      async function check_context() {
        await session.check(epoch);
        if (!is_open()) throw cancelled_error();
      }

      async function connect_step(secret) {
        await check_context();
        resolve(await session.connect(secret));
      }

      const dialog = { check_context, connect_step, show_home };
      const screens = create_account_screens(deps, dialog);
      const transfer = create_transfer_screens(deps, transfers);

      // Below the section, in the content area itself.
      const add_close = () => kit.add_button(kit.content, 'Close', close, true);

      async function create_wallet() {
        await check_context();
        const secret = await vault.create_wallet_secret();
        await check_context();
        // Stored now, connected only once the user has saved the backup.
        screens.show_backup(secret, () => connect_step(secret), true);
      }

      function show_no_wallet() {
        const section = kit.show_screen(
          'Your local wallet',
          'Create a wallet, or restore your web wallet. Buy and open are automatic. Sell asks first.',
        );
        // A key typed for the market page presses neither: "Create wallet" stores a new secret and
        // shows it, "Import wallet" opens the screen that takes one.
        kit.add_approving_button(section, 'Create wallet', create_wallet, false, CREATING_TEXT);
        kit.add_approving_button(section, 'Import wallet', screens.show_restore, true);
        add_close();
      }

      function show_not_connected(secret, address) {
        const section = kit.show_screen('Your wallet', 'Connect this local wallet to continue.');
        section.append(kit.address_box(address));
        kit.add_approving_button(section, 'Connect wallet', () => connect_step(secret));
        kit.add_button(section, 'Show backup', () => screens.show_backup(secret, show_home), true);
        kit.add_button(section, 'Remove from this device', screens.show_remove, true).classList.add('is-danger');
        add_close();
      }

      async function lock() {
        await check_context();
        await session.disconnect();
        close();
      }

      async function visit(section) {
        await check_context();
        await invoke('wallet_visit', { section });
      }

      function show_profile(secret, address) {
        kit.show_screen('Profile', '');
        let sheet;
        const actions = {
          fund: () => screens.show_fund(address, show_home),
          transfer: () => transfer.show_transfer(secret, show_home, check_context),
          copyAddress: (text) => write_clipboard(text),
          backup: () => screens.show_backup(secret, show_home),
          remove: screens.show_remove,
          lock,
          close,
          openHoldings: () => visit('inventory'),
          editProfile: () => visit('profile'),
          refresh: () => refresh_profile(sheet, check_context),
        };
        const model = {
          address,
          connected: true,
          status: 'loading',
          cash: {},
          portfolio: {},
          fundSteps: FUND_STEPS,
          actions,
        };
        sheet = mount_profile_view(kit.content, model);
        profile.show(sheet);
        // The refresh shows its own failures on the sheet.
        actions.refresh().catch(() => {});
      }

      async function show_home() {
        // The dialog's first frame says what it waits for.
        const first = !kit.content.hasChildNodes();
        if (first) kit.show_waiting('Wallet', LOADING_TEXT);
        try {
          const secret = await vault.load_vault();
          await check_context();
          if (secret === null) return show_no_wallet();
          const { address } = await account_of(secret);
          if (!session.wallet_connected) return show_not_connected(secret, address);
          show_profile(secret, address);
        } catch (error) {
          if (!is_open()) return;
          // Failing before its first screen, the dialog still shows the error under a title.
          if (first) kit.show_screen('Wallet', '');
          kit.show_error(error);
        }
      }

      show_home();
    }, HOME_TIMEOUT_MS);
  };
}
