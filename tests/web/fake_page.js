// A minimal stand-in for the market page's window, and a shell page API that records calls.

export const MARKET_ORIGIN = 'https://market.test';

export function fake_window({ href, top_level = true, ready_state = 'loading', metas = {} } = {}) {
  const win = new EventTarget();
  const document = new EventTarget();
  document.readyState = ready_state;
  document.hidden = false;
  document.querySelector = (selector) => {
    const name = /^meta\[name="(.+)"\]$/.exec(selector)?.[1];
    if (name === undefined || !(name in metas)) return null;
    return { getAttribute: (attribute) => (attribute === 'content' ? metas[name] : null) };
  };
  const location = { href };
  const move = (url) => {
    if (url !== undefined && url !== null) location.href = new URL(url, location.href).href;
  };
  win.history = {
    pushState(state, unused, url) {
      move(url);
    },
    replaceState(state, unused, url) {
      move(url);
    },
  };
  win.top = top_level ? win : {};
  win.location = location;
  win.document = document;
  win.Event = Event;
  return win;
}

export const DECLARED = { 'quill-product': 'market2', 'quill-native-policy': '2' };

// Each invocation waits until the test settles it with resolve(value) or reject(reason).
export function fake_shell() {
  const calls = [];
  return {
    calls,
    invoke(command, args) {
      return new Promise((resolve, reject) => calls.push({ command, args, resolve, reject }));
    },
  };
}

// Lets promise callbacks run.
export const settle = () => new Promise((resolve) => setImmediate(resolve));
