// The dialog runner: one dialog at a time, each ending exactly once.

import { BUSY_MESSAGE, cancelled_error, page_error } from '../base/errors.js';

export const APPROVAL_TIMEOUT_MS = 90 * 1000;
export const HOME_TIMEOUT_MS = 30 * 60 * 1000;

// run_modal(body, time_out) settles with the dialog's outcome. body(resolve, reject, is_open) builds
// the first screen; is_open() tells work that finishes late whether its dialog still stands.
// clear_dialog empties the content area and the title; close_profile drops the profile sheet.
export function create_modal_runner({ state, window_calls, close_profile, clear_dialog }) {
  return function run_modal(body, time_out) {
    if (state.modal_open) return Promise.reject(page_error(BUSY_MESSAGE, -32002));
    state.modal_open = true;
    return new Promise((settle_resolved, settle_rejected) => {
      let open = true;
      let timer;
      const end = (settle) => {
        if (!open) return;
        open = false;
        clearTimeout(timer);
        const cancel_review = state.cancel_transfer_review;
        state.cancel_transfer_review = null;
        cancel_review?.();
        close_profile();
        state.modal_open = false;
        state.cancel_modal = null;
        clear_dialog();
        // Hiding also turns content protection off.
        window_calls.set_visible(false).catch(() => {});
        settle();
      };
      const resolve = (value) => end(() => settle_resolved(value));
      const reject = (error) => end(() => settle_rejected(error));
      const cancel = () => reject(cancelled_error());

      timer = setTimeout(cancel, time_out);
      state.cancel_modal = cancel;
      try {
        body(resolve, reject, () => open);
      } catch (error) {
        reject(error);
      }
      if (open) window_calls.set_visible(true).catch(cancel);
    });
  };
}
