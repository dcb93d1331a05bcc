// The popover's visibility and the window's content protection, one call at a time. The shell runs
// these commands as concurrent tasks, so two calls sent together could land in either order and
// leave a shown secret unprotected; each call here starts once the one before it has answered.

import { after_two_frames } from './frames.js';

export function create_window_calls(invoke, window) {
  let tail = Promise.resolve();
  const queued = (send) => {
    const call = tail.then(send);
    tail = call.catch(() => {});
    return call;
  };
  let shows = 0;
  let hides = 0;
  // Whether the shell has painted the popover shown since the last hide, and who waits for it.
  let painted = false;
  let waiting = [];

  function show() {
    shows += 1;
    const since = hides;
    const call = queued(() => invoke('wallet_visible', { visible: true }));
    call.then(() => {
      if (since !== hides) return;
      painted = true;
      for (const then of waiting.splice(0)) then();
    }, () => {});
    return call;
  }

  // A hidden view keeps its last frame and shows it again on the next show: the caller has cleared
  // the page, the hide is asked once that empty frame has been rendered, and the shell hides the
  // view once it has the frame. A show asked for meanwhile keeps the popover up instead, so nothing
  // is hidden under a newer dialog.
  function hide() {
    const since = shows;
    hides += 1;
    painted = false;
    return new Promise((resolve) => after_two_frames(window, resolve)).then(() =>
      queued(() => (shows === since ? invoke('wallet_visible', { visible: false }) : null)),
    );
  }

  // The shell may have painted the shown view before the page's newest frame reached it, and on a
  // loaded machine that frame can follow seconds later: asked once that frame is rendered, the
  // shell answers the repeated show only once it has drawn the view again. Nothing is asked once
  // a hide has been.
  function when_redrawn(then) {
    const since = hides;
    const call = queued(() => (since === hides ? invoke('wallet_visible', { visible: true }) : null));
    call.then(() => {
      if (since === hides) then();
    }, () => {});
  }

  return {
    show,
    hide,
    // Runs `then` once the shell has painted the shown popover: at once if it has.
    when_shown: (then) => (painted ? then() : waiting.push(then)),
    when_redrawn,
    set_protection: (on) => queued(() => invoke('wallet_protection', { protected: on })),
  };
}
