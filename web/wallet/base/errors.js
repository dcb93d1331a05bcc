// Errors raised by the wallet page's own code. A command that fails rejects with its plain
// {code, message} value instead; only page errors (and library errors, which are Error objects
// too) may show or forward their message.

// The codes the market page sees from the wallet page: EIP-1193's provider errors and the JSON-RPC
// server range. The shell's own refusals (4001 and -32602) are the other half, in
// src/command/wallet_error.h.
export const CODE = Object.freeze({
  cancelled: 4001,
  unauthorized: 4100,
  unsupported: 4200,
  unknown_chain: 4902,
  failed: -32000,
  busy: -32002,
  unresolved: -32003,
  limit_exceeded: -32005,
});

export const CANCELLED_MESSAGE = 'Wallet request cancelled.';
export const BUSY_MESSAGE = 'Finish the current wallet request first.';
// What the market page is told of a failure that brought no code or message of its own; the
// bridge answers the same.
export const DEFAULT_FAILURE = Object.freeze({
  code: CODE.failed,
  message: 'The local wallet could not complete this request.',
});

export function page_error(message, code) {
  const error = new Error(message);
  if (code !== undefined) error.code = code;
  return error;
}

export const cancelled_error = () => page_error(CANCELLED_MESSAGE, CODE.cancelled);

export const busy_error = (message = BUSY_MESSAGE) => page_error(message, CODE.busy);

// The request's session is no longer the one it began in; the market may ask again.
export const session_changed_error = (message) => page_error(message, CODE.cancelled);

export const unsupported_error = (method) => page_error(`Unsupported wallet method: ${method}`, CODE.unsupported);

export const is_page_error = (reason) => reason instanceof Error;
