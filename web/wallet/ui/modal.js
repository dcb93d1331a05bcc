// The dialog runner: one dialog at a time, each ending exactly once.

import { busy_error, cancelled_error } from '../base/errors.js';

export const APPROVAL_TIMEOUT_MS = 90 * 1000;
export const HOME_TIMEOUT_MS = 30 * 60 * 1000;

// run_modal(body, time_out) settles with the dialog's outcome. body(resolve, reject, is_open) builds
// the first screen; is_open() tells work that finishes late whether its dialog still stands.
// clear_dialog empties the content area and the title; close_profile drops the profile sheet.
// The runner alone keeps the open dialog's state; `state` reads it (modal_open, cancel_modal and
// cancel_transfer_review, a step inside the dialog that hold_step(cancel) ends with it).
export function create_modal_runner({ window_calls, close_profile, clear_dialog }) {
  let modal_open = false;
  let cancel_modal = null;
  let cancel_transfer_review = null;

  // Returns the release the step calls once it has settled on its own.
  function hold_step(cancel) {
    cancel_transfer_review = cancel;
    return () => {
      if (cancel_transfer_review === cancel) cancel_transfer_review = null;
    };
  }

  function run_modal(body, time_out) {
    if (modal_open) return Promise.reject(busy_error());
    modal_open = true;
    return new Promise((settle_resolved, settle_rejected) => {
      let open = true;
      let timer;
      const end = (settle) => {
        if (!open) return;
        open = false;
        clearTimeout(timer);
        const cancel_review = cancel_transfer_review;
        cancel_transfer_review = null;
        cancel_review?.();
        close_profile();
        modal_open = false;
        cancel_modal = null;
        clear_dialog();
        // Hidden once the cleared page has been drawn; hiding also turns content protection off.
        // The outcome goes out only then: a request that follows it at once never finds this
        // dialog still on the screen.
        window_calls.hide().catch(() => {}).then(settle);
      };
      const resolve = (value) => end(() => settle_resolved(value));
      const reject = (error) => end(() => settle_rejected(error));
      const cancel = () => reject(cancelled_error());

      timer = setTimeout(cancel, time_out);
      cancel_modal = cancel;
      try {
        body(resolve, reject, () => open);
      } catch (error) {
        reject(error);
      }
      if (open) window_calls.show().catch(cancel);
    });
  }

  const state = {
    get modal_open() {
      return modal_open;
    },
    get cancel_modal() {
      return cancel_modal;
    },
    get cancel_transfer_review() {
      return cancel_transfer_review;
    },
  };
  return { run_modal, hold_step, cancel_dialog: () => cancel_modal?.(), state };
}
