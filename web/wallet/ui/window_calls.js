// The popover's visibility and the window's content protection, one call at a time. The shell runs
// these commands as concurrent tasks, so two calls sent together could land in either order and
// leave a shown secret unprotected; each call here starts once the one before it has answered.

export function create_window_calls(invoke) {
  let tail = Promise.resolve();
  const queued = (command, args) => {
    const call = tail.then(() => invoke(command, args));
    tail = call.catch(() => {});
    return call;
  };
  return {
    set_visible: (visible) => queued('wallet_visible', { visible }),
    set_protection: (on) => queued('wallet_protection', { protected: on }),
  };
}
