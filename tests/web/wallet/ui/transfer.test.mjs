import assert from 'node:assert/strict';
import { test } from 'node:test';

import { page_error } from '../../../../web/wallet/base/errors.js';
import { create_transfer_screens } from '../../../../web/wallet/ui/transfer.js';
import { test_account } from '../support.mjs';

const HASH = `0x${'12'.repeat(32)}`;
const DESTINATION = `0x${'ab'.repeat(20)}`;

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
    add_approving_button: (_section, label, action) => {
      screens.at(-1).buttons[label] = action;
    },
    add_answer_row: element,
    append_field_rows() {},
    detail_box: element,
    add_field: (section, input) => section.append(input),
    submit_on_return() {},
    address_box: element,
  };
  return { kit, screens };
}

test('a transfer is bound to the epoch current when the user started it', async () => {
  const { kit, screens } = fake_kit();
  const sent = [];
  const { show_transfer } = create_transfer_screens({
    kit,
    session: { current_epoch: 4 },
    hold_step: () => () => {},
    account_of: test_account,
  }, {
    send_transaction: async (request, review, epoch) => {
      sent.push(epoch);
      return `0x${'00'.repeat(32)}`;
    },
    acknowledge_transfer: async () => null,
  });
  show_transfer(null, () => {}, async () => {});
  const form = screens.at(-1);
  form.inputs['transfer-to'].value = `0x${'ab'.repeat(20)}`;
  form.inputs['transfer-amount'].value = '0.5';
  await form.buttons['Review transfer']();
  assert.deepEqual(sent, [4]);
});

// The Transfer screen over `send_transaction`; `acknowledged` lists each acknowledgement.
function transfer_screens(send_transaction, acknowledge = async () => null) {
  const { kit, screens } = fake_kit();
  const acknowledged = [];
  const { show_transfer } = create_transfer_screens({
    kit,
    session: { current_epoch: 2 },
    hold_step: () => () => {},
    account_of: test_account,
  }, {
    send_transaction,
    acknowledge_transfer: (hash, { account, chainId }, epoch) => {
      acknowledged.push({ hash, account, chainId, epoch });
      return acknowledge();
    },
  });
  show_transfer(null, () => {}, async () => {});
  const form = screens.at(-1);
  form.inputs['transfer-to'].value = DESTINATION;
  form.inputs['transfer-amount'].value = '0.5';
  return { screens, acknowledged, review: () => form.buttons['Review transfer']() };
}

test('every failure of the send is shown but the user going back from the review', async () => {
  const session = page_error('Wallet session changed or expired. Try again.', 4001);
  const cases = [
    ['the session expired', session],
    ['the account changed', page_error('Wallet session changed. Try again.', 4001)],
    ['the market went inactive', page_error('Open quillmarket to continue.', 4001)],
    ['the outcome is unresolved', page_error(`Transaction outcome is unresolved. Check ${HASH}.`, -32003)],
  ];
  for (const [name, failure] of cases) {
    const { screens, acknowledged, review } = transfer_screens(async () => {
      throw failure;
    });
    await assert.rejects(review(), failure, name);
    assert.equal(screens.at(-1).title, 'Transfer ETH', name);
    assert.deepEqual(acknowledged, [], name);
  }

  // Approved, then the session ends before the send: shown too.
  const approved = transfer_screens(async (request, review) => {
    await review({ title: 'CONFIRM TRANSACTION', rows: [] });
    throw session;
  });
  const pending = approved.review();
  await new Promise(setImmediate);
  await approved.screens.at(-1).buttons['Send ETH']();
  await assert.rejects(pending, session);

  // Back: the review's own cancel reaches the send, and the fresh form it drew stays quiet.
  const back = transfer_screens((request, review) => review({ title: 'CONFIRM TRANSACTION', rows: [] }));
  const going = back.review();
  await new Promise(setImmediate);
  assert.equal(back.screens.at(-1).title, 'Review transfer');
  back.screens.at(-1).buttons.Back();
  await going;
  assert.equal(back.screens.at(-1).title, 'Transfer ETH');
  assert.deepEqual(back.acknowledged, []);
});

test('a transfer the screen has shown settles its own recovery record', async () => {
  const { screens, acknowledged, review } = transfer_screens(async () => HASH);
  await review();
  assert.equal(screens.at(-1).title, 'Transfer submitted');
  assert.deepEqual(acknowledged, [{ hash: HASH, account: test_account().address, chainId: '0x1237', epoch: 2 }]);

  // An acknowledgement that fails leaves the record and the submitted screen as they are.
  const refused = transfer_screens(async () => HASH, async () => {
    throw page_error('Finish the current wallet request first.', -32002);
  });
  await refused.review();
  assert.equal(refused.screens.at(-1).title, 'Transfer submitted');
  assert.equal(refused.acknowledged.length, 1);
});

test('a hash the screen could not show is not acknowledged', async () => {
  const { kit, screens } = fake_kit();
  const acknowledged = [];
  const ended = page_error('Wallet request cancelled.', 4001);
  const { show_transfer } = create_transfer_screens({
    kit,
    session: { current_epoch: 0 },
    hold_step: () => () => {},
    account_of: test_account,
  }, {
    send_transaction: async () => HASH,
    acknowledge_transfer: async (hash) => acknowledged.push(hash),
  });
  let checks = 0;
  show_transfer(null, () => {}, async () => {
    checks += 1;
    if (checks > 1) throw ended;
  });
  const form = screens.at(-1);
  form.inputs['transfer-to'].value = DESTINATION;
  form.inputs['transfer-amount'].value = '1';
  await assert.rejects(form.buttons['Review transfer'](), ended);
  assert.equal(screens.at(-1).title, 'Transfer ETH');
  assert.deepEqual(acknowledged, []);
});
