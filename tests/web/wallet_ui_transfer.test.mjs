import assert from 'node:assert/strict';
import { test } from 'node:test';

import { create_transfer_screens } from '../../web/wallet/ui/transfer.js';
import { test_account } from './wallet_support.mjs';

// Screens drawn into plain records: each screen's inputs by id and buttons by label.
function fake_kit() {
  const screens = [];
  const element = () => ({ setAttribute() {}, append() {}, classList: { add() {} } });
  const kit = {
    make_text_element: element,
    show_screen: (title) => {
      const screen = { title, inputs: {}, buttons: {} };
      screens.push(screen);
      return {
        append: (...children) => {
          for (const child of children) if (child.id) screen.inputs[child.id] = child;
        },
      };
    },
    add_button: (_section, label, action) => {
      screens.at(-1).buttons[label] = action;
    },
    append_field_rows() {},
    text_box: element,
    address_box: element,
  };
  return { kit, screens };
}

test('a transfer is bound to the epoch current when the user started it', async () => {
  const { kit, screens } = fake_kit();
  const state = { current_epoch: 4, cancel_transfer_review: null };
  const sent = [];
  const { show_transfer } = create_transfer_screens({
    kit,
    state,
    account_of: test_account,
    send_transaction: async (request, review, epoch) => {
      sent.push(epoch);
      return `0x${'00'.repeat(32)}`;
    },
  });
  show_transfer(null, () => {}, async () => {});
  const form = screens.at(-1);
  form.inputs['transfer-to'].value = `0x${'ab'.repeat(20)}`;
  form.inputs['transfer-amount'].value = '0.5';
  await form.buttons['Review transfer']();
  assert.deepEqual(sent, [4]);
});
