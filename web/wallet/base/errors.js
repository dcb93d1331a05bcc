// Errors raised by the wallet page's own code. A command that fails rejects with its plain
// {code, message} value instead; only page errors (and library errors, which are Error objects
// too) may show or forward their message.

export const CANCELLED_MESSAGE = 'Wallet request cancelled.';
export const BUSY_MESSAGE = 'Finish the current wallet request first.';

export function page_error(message, code) {
  const error = new Error(message);
  if (code !== undefined) error.code = code;
  return error;
}

export const cancelled_error = () => page_error(CANCELLED_MESSAGE, 4001);

export const is_page_error = (reason) => reason instanceof Error;
