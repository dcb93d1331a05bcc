// Page errors: Error objects with the user's sentence and, where one applies, an EIP-1193 code.
// A command's rejection is a plain {code, message} value instead, and its message is never shown.

export const CANCELLED_MESSAGE = 'Wallet request cancelled.';
export const BUSY_MESSAGE = 'Finish the current wallet request first.';

export function page_error(message, code) {
  const error = new Error(message);
  if (code !== undefined) error.code = code;
  return error;
}

// Made anew at each use, so no caller can change another's error.
export const cancelled_error = () => page_error(CANCELLED_MESSAGE, 4001);

export const is_page_error = (error) => error instanceof Error;
