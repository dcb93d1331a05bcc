// Installs quillNative in the top frame of an allowed market page that declares itself.
import { create_desktop_event_handler } from './desktop_events.js';
import { create_listener_registry } from './listeners.js';
import { create_provider, create_quill_native } from './provider.js';
import { is_allowed_market_href } from './route.js';

const PAGE_DECLARATION = [
  ['quill-product', 'market2'],
  ['quill-native-policy', '2'],
];
const PROFILE_BUTTON = 'button.hud-profile';
const CONNECT_LABEL = 'Connect wallet';

function declares_itself(document) {
  return PAGE_DECLARATION.every(([name, content]) => {
    const meta = document.querySelector(`meta[name="${name}"]`);
    return meta !== null && meta.getAttribute('content') === content;
  });
}

// `shell` is the shell's page API, captured now: the page may replace the global later.
export function install_bridge(win, shell, market_origin) {
  const is_active = () => win.top === win && is_allowed_market_href(win.location.href, market_origin);
  if (!is_active()) return;

  const shell_invoke = shell?.invoke;
  const invoke = (command, args) => shell_invoke.call(shell, command, args);
  const listeners = create_listener_registry();
  const provider = create_provider({ invoke, is_active, listeners });
  const quill_native = create_quill_native(provider);
  const document = win.document;

  // Route changes go to the broker whatever the active test says; their outcome does not matter.
  const report_navigation = () => {
    try {
      Promise.resolve(invoke('wallet_request', { method: 'quill_navigate', params: [] })).catch(
        () => {},
      );
    } catch {
      // The shell API is gone; there is nobody to tell.
    }
  };

  const wrap_history = (name) => {
    const history = win.history;
    const original = history[name];
    history[name] = function (state, unused, url) {
      const before = win.location.href;
      const result = original.call(this, state, unused, url);
      if (win.location.href !== before) report_navigation();
      return result;
    };
  };

  const intercept_profile_button = (event) => {
    const target = event.target;
    const button = typeof target?.closest === 'function' ? target.closest(PROFILE_BUTTON) : null;
    if (button === null || button.getAttribute('aria-label') === CONNECT_LABEL) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    quill_native.openWallet().catch(() => {});
  };

  const activate_bridge = () => {
    if (!is_active() || !declares_itself(document)) return;
    win.quillNative = quill_native;
    win.__quillDesktopEvent = create_desktop_event_handler({
      is_active,
      quill_native,
      listeners,
      dispatch: (type) => win.dispatchEvent(new win.Event(type)),
    });
    wrap_history('pushState');
    wrap_history('replaceState');
    win.addEventListener('popstate', report_navigation);
    document.addEventListener('click', intercept_profile_button, true);
    win.dispatchEvent(new win.Event('quill-native-ready'));
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', activate_bridge, { once: true });
  } else {
    activate_bridge();
  }
}
