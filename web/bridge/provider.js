// The EIP-1193 provider of quillNative. Every request leaves the page as `wallet_request`.
import { CODE } from '../wallet/base/errors.js';
import { to_provider_error } from './provider_error.js';

export const MAX_PENDING_REQUESTS = 32;

const INACTIVE_ERROR = { code: CODE.cancelled, message: 'Open quillmarket to use this wallet.' };
const TOO_MANY_ERROR = { code: CODE.limit_exceeded, message: 'Too many pending wallet requests.' };

// `invoke(command, args)` is the shell's page API; `is_active()` is the bridge's active test.
export function create_provider({ invoke, is_active, listeners }) {
  let pending = 0;

  const provider = {
    async request(args) {
      if (!is_active()) throw to_provider_error(INACTIVE_ERROR);
      if (pending >= MAX_PENDING_REQUESTS) throw to_provider_error(TOO_MANY_ERROR);
      const method = args?.method;
      const params = args?.params === undefined ? [] : args.params;
      pending += 1;
      try {
        return await invoke('wallet_request', { method, params });
      } catch (reason) {
        throw to_provider_error(reason);
      } finally {
        pending -= 1;
      }
    },
    on(name, listener) {
      listeners.add(name, listener);
      return provider;
    },
    removeListener(name, listener) {
      listeners.remove(name, listener);
      return provider;
    },
  };
  return provider;
}

export function create_quill_native(provider) {
  return {
    version: 1,
    visible: true,
    provider,
    openWallet: () => provider.request({ method: 'quill_openWallet', params: [] }),
    disconnect: () => provider.request({ method: 'quill_disconnect', params: [] }),
    transactionSaved: (value) =>
      provider.request({ method: 'quill_transactionSaved', params: [value] }),
    haptic: () => {},
  };
}
