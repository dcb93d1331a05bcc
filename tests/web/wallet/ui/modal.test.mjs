import assert from 'node:assert/strict';
import { mock, test } from 'node:test';

import { APPROVAL_TIMEOUT_MS, HOME_TIMEOUT_MS, create_modal_runner } from '../../../../web/wallet/ui/modal.js';

const settle = () => new Promise((resolve) => setImmediate(resolve));

// A fresh runner with its dialog state; records the window calls and the ending steps.
function runner({ show = () => Promise.resolve(null), hide = () => Promise.resolve(null) } = {}) {
  const steps = [];
  const window_calls = {
    show: () => {
      steps.push('show');
      return show();
    },
    hide: () => {
      steps.push('hide');
      return hide();
    },
  };
  const { run_modal, hold_step, state } = create_modal_runner({
    window_calls,
    close_profile: () => steps.push('close profile'),
    clear_dialog: () => steps.push('clear dialog'),
  });
  return { state, steps, run_modal, hold_step };
}

// Starts a dialog and notes how it ended.
function open(run_modal, time_out = APPROVAL_TIMEOUT_MS) {
  const dialog = { outcome: null };
  dialog.done = run_modal((resolve, reject) => Object.assign(dialog, { resolve, reject }), time_out).then(
    (value) => (dialog.outcome = { value }),
    (error) => (dialog.outcome = { code: error.code, message: error.message }),
  );
  return dialog;
}

const cancelled = { code: 4001, message: 'Wallet request cancelled.' };

test('a second dialog is refused with -32002 while the first goes on unchanged', async () => {
  const { state, run_modal } = runner();
  const first = open(run_modal);
  const second = open(run_modal);
  await settle();
  assert.deepEqual(second.outcome, { code: -32002, message: 'Finish the current wallet request first.' });
  assert.equal(first.outcome, null);
  assert.equal(state.modal_open, true);

  first.resolve('approved');
  await settle();
  assert.deepEqual(first.outcome, { value: 'approved' });
  const third = open(run_modal);
  third.resolve(1);
  await settle();
  assert.deepEqual(third.outcome, { value: 1 });
});

test('the approval dialog ends after 90 s and the home dialog after 30 minutes, with 4001', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  for (const time_out of [APPROVAL_TIMEOUT_MS, HOME_TIMEOUT_MS]) {
    const { state, run_modal } = runner();
    const dialog = open(run_modal, time_out);
    t.mock.timers.tick(time_out - 1);
    await settle();
    assert.equal(dialog.outcome, null, `still open just before ${time_out} ms`);
    t.mock.timers.tick(1);
    await settle();
    assert.deepEqual(dialog.outcome, cancelled);
    assert.equal(state.modal_open, false);
  }
  assert.equal(APPROVAL_TIMEOUT_MS, 90_000);
  assert.equal(HOME_TIMEOUT_MS, 1_800_000);
});

test('closing ends the dialog with 4001 and runs the ending steps in order', async () => {
  const { state, steps, run_modal, hold_step } = runner();
  const dialog = open(run_modal);
  let review_cancelled = 0;
  hold_step(() => (review_cancelled += 1));
  state.cancel_modal();
  await settle();
  assert.deepEqual(dialog.outcome, cancelled);
  assert.equal(review_cancelled, 1);
  assert.deepEqual(steps, ['show', 'close profile', 'clear dialog', 'hide']);
  assert.deepEqual(
    [state.modal_open, state.cancel_modal, state.cancel_transfer_review],
    [false, null, null],
  );
});

test('a dialog ends once: a late answer or cancel touches neither it nor a newer dialog', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { state, run_modal } = runner();
  const old = open(run_modal);
  const old_cancel = state.cancel_modal;
  t.mock.timers.tick(APPROVAL_TIMEOUT_MS);
  await settle();
  assert.deepEqual(old.outcome, cancelled);

  const newer = open(run_modal);
  old.resolve('late approval');
  old.reject(new Error('late failure'));
  old_cancel();
  await settle();
  assert.deepEqual(old.outcome, cancelled);
  assert.equal(newer.outcome, null);
  assert.equal(state.modal_open, true);

  // An answered dialog's timer no longer runs.
  newer.resolve('approved');
  t.mock.timers.tick(APPROVAL_TIMEOUT_MS);
  await settle();
  assert.deepEqual(newer.outcome, { value: 'approved' });
});

test('a dialog that cannot be shown is cancelled with 4001', async () => {
  const { state, run_modal } = runner({ show: () => Promise.reject({ code: 4001, message: 'x' }) });
  const dialog = open(run_modal);
  await settle();
  assert.deepEqual(dialog.outcome, cancelled);
  assert.equal(state.modal_open, false);
});

test('an answered dialog settles only once its hide has answered, failed or not', async () => {
  for (const outcome of ['answered', 'failed']) {
    let answer_hide;
    const hidden = new Promise((resolve, reject) => {
      answer_hide = () => (outcome === 'answered' ? resolve(null) : reject(cancelled));
    });
    const { state, run_modal } = runner({ hide: () => hidden });
    const dialog = open(run_modal);
    dialog.resolve('approved');
    await settle();
    assert.equal(dialog.outcome, null, `${outcome}: settled while the answered dialog may still be drawn`);
    assert.equal(state.modal_open, false, `${outcome}: a next dialog may open meanwhile`);
    answer_hide();
    await settle();
    assert.deepEqual(dialog.outcome, { value: 'approved' }, outcome);
  }
});
