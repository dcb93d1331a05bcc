// The transfer screens of the home dialog: the form, its review and the submitted hash.

import { cancelled_error } from '../base/errors.js';
import { TITLE } from '../reviews/vocabulary.js';
import { more_below_note } from './detail_more.js';
import { about_field } from './form_errors.js';
import { transfer_request } from './transfer_form.js';

// `transfers`: the send and its acknowledgement through the wallet provider. session gives the
// epoch; hold_step is the dialog runner's (modal.js), so that the review ends with its dialog.
/**
 * @param {ScreenDeps} deps
 * @param {Transfers} transfers
 */
export function create_transfer_screens(deps, { send_transaction, acknowledge_transfer }) {
  const { kit, session, hold_step, account_of } = deps;

  function labelled_input(section, id, label, attributes) {
    const caption = kit.make_text_element('label', label);
    caption.htmlFor = id;
    const input = kit.make_text_element('input');
    input.id = id;
    input.autocomplete = 'off';
    for (const [name, value] of Object.entries(attributes)) input.setAttribute(name, value);
    section.append(caption);
    kit.add_field(section, input);
    return input;
  }

  // The review step inside the home dialog; settles once.
  /** @param {ReviewRequest} record */
  function review_transfer(record, back, check) {
    return new Promise((resolve, reject) => {
      let settled = false;
      const settle = (finish) => {
        if (settled) return;
        settled = true;
        release();
        finish();
      };
      const cancel = () => settle(() => reject(cancelled_error()));
      const release = hold_step(cancel);

      const confirm = record.title === TITLE.confirm;
      const section = confirm
        ? kit.show_screen('Review transfer', 'Send ETH on Robinhood Chain. Check the complete destination address.')
        : kit.show_screen(record.title, 'Resolve your earlier transaction before continuing.');
      kit.append_field_rows(section, record.rows);
      // The whole detail, not paged.
      if (typeof record.detail === 'string' && record.detail !== '') {
        const box = kit.detail_box(record.detail);
        section.append(box, more_below_note(kit, box).note);
      }
      const answers = kit.add_answer_row();
      kit.add_approving_button(answers, confirm ? 'Send ETH' : 'Continue', async () => {
        await check();
        settle(resolve);
      });
      kit.add_button(
        answers,
        'Back',
        () => {
          cancel();
          back();
        },
        true,
      );
    });
  }

  function show_submitted(hash, back) {
    const section = kit.show_screen(
      'Transfer submitted',
      'The network is confirming your transfer. Keep this transaction hash; it is also saved in local recovery.',
    );
    // An address box, captioned as the hash it holds.
    const box = kit.address_box(hash);
    box.classList.add('hash');
    section.append(box);
    kit.add_button(section, 'Back to wallet', back);
  }

  function show_transfer(secret, back, check) {
    const section = kit.show_screen(
      'Transfer ETH',
      'Robinhood Chain · ETH. Your balance must also cover the network fee.',
    );
    const destination = labelled_input(section, 'transfer-to', 'TO ADDRESS', {
      placeholder: '0x…',
      spellcheck: 'false',
      'aria-label': 'Destination address',
    });
    const amount = labelled_input(section, 'transfer-amount', 'AMOUNT IN ETH', {
      placeholder: '0.00',
      inputmode: 'decimal',
      'aria-label': 'Amount in ETH',
    });
    const fields = { destination, amount };
    const review_button = kit.add_button(section, 'Review transfer', async () => {
      await check();
      // The transfer belongs to the session the user started it in.
      const epoch = session.current_epoch;
      const { address } = await account_of(secret);
      let request;
      try {
        request = transfer_request(destination.value, amount.value, address);
      } catch (error) {
        throw about_field(error, fields[error.field]);
      }
      // "Back" on the review is the user's own cancel: the fresh form it draws shows nothing.
      // Every other failure is shown, a session that changed meanwhile too.
      let backed_out = false;
      const back_to_form = () => {
        backed_out = true;
        show_transfer(secret, back, check);
      };
      let hash;
      try {
        hash = await send_transaction(request, (record) => review_transfer(record, back_to_form, check), epoch);
      } catch (error) {
        if (backed_out) return;
        throw error;
      }
      await check();
      show_submitted(hash, back);
      // The user now holds the hash the record keeps it for. A failed acknowledgement leaves the
      // record, which the next transfer reconciles with the chain.
      await acknowledge_transfer(hash, { account: request.from, chainId: request.chainId }, epoch).catch(() => {});
    });
    kit.submit_on_return(amount, review_button);
    kit.add_button(section, 'Back to wallet', back, true);
  }

  return { show_transfer, review_transfer };
}
