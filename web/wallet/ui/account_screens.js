// The home dialog's screens for the stored secret: backup, restore, removal and funding.

import { page_error } from '../base/errors.js';
import { about_field } from './form_errors.js';

const REMOVE_WORD = 'REMOVE';

// dialog: check_context, connect_step(secret) and show_home of the open home dialog.
/** @param {ScreenDeps} deps */
export function create_account_screens(deps, dialog) {
  const { kit, window_calls, session, vault, parse_wallet_secret, write_clipboard } = deps;
  // The recovery phrase or key is shown or typed only with content protection on.
  const protect = () => window_calls.set_protection(true).catch(() => {});

  // connects: "I saved my backup" connects the new wallet to the market, an approval like any other.
  function show_backup(secret, done, connects = false) {
    const section = kit.show_screen(
      'Your backup',
      'Keep this somewhere private. It restores your wallet on the web or another device.',
    );
    protect();
    let box;
    if (secret.kind === 'mnemonic') {
      box = kit.make_text_element('ol');
      for (const word of secret.value.split(' ')) box.append(kit.make_text_element('li', word));
    } else {
      box = kit.make_text_element('pre', secret.value);
    }
    box.className = 'secret';
    section.append(box);
    if (connects) kit.add_approving_button(section, 'I saved my backup', done);
    else kit.add_button(section, 'I saved my backup', done);
  }

  function show_restore() {
    const section = kit.show_screen('Restore your wallet', 'Enter your recovery phrase or private key.');
    protect();
    const text = kit.make_text_element('textarea');
    text.id = 'restore-secret';
    text.rows = 5;
    text.placeholder = 'twelve words … or 0x…';
    text.autocomplete = 'off';
    text.spellcheck = false;
    text.setAttribute('aria-label', 'Recovery phrase or private key');
    kit.add_field(section, text);
    kit.add_button(
      section,
      'Import wallet',
      async () => {
        await dialog.check_context();
        let secret;
        try {
          secret = parse_wallet_secret(text.value);
        } catch (error) {
          throw about_field(error, text);
        }
        text.value = '';
        await vault.store_wallet_secret(secret);
        await dialog.connect_step(secret);
      },
      false,
      'Importing wallet…',
    );
    kit.add_button(section, 'Back', dialog.show_home, true);
  }

  function show_remove() {
    const section = kit.show_screen(
      'Remove local wallet?',
      'Your funds stay onchain. You will need your backup to access them again.',
    );
    const confirmation = kit.make_text_element('input');
    confirmation.id = 'remove-confirmation';
    confirmation.placeholder = `Type ${REMOVE_WORD}`;
    confirmation.autocomplete = 'off';
    confirmation.setAttribute('aria-label', `Type ${REMOVE_WORD}`);
    kit.add_field(section, confirmation);
    const remove = kit.add_button(
      section,
      'Remove wallet',
      async () => {
        // Exactly the word: nothing is trimmed or folded.
        if (confirmation.value !== REMOVE_WORD) throw about_field(page_error('Type REMOVE to confirm.'), confirmation);
        await dialog.check_context();
        await session.remove();
        await dialog.show_home();
      },
      false,
      'Removing wallet…',
    );
    remove.classList.add('is-danger');
    kit.submit_on_return(confirmation, remove);
    kit.add_button(section, 'Keep wallet', dialog.show_home, true);
  }

  function show_fund(address, back) {
    const section = kit.show_screen(
      'Fund your wallet',
      'Send ETH to this address on Robinhood Chain (4663). It will appear here once confirmed.',
    );
    const note = kit.make_text_element(
      'p',
      'Use Robinhood Chain as the sending network. ETH on another network will not appear in this balance.',
    );
    note.className = 'note';
    section.append(kit.address_box(address), note);
    kit.add_button(section, 'Copy address', () => write_clipboard(address));
    kit.add_button(section, 'Refresh balance', back, true);
    kit.add_button(section, 'Back to wallet', back, true);
  }

  return { show_backup, show_restore, show_remove, show_fund };
}
