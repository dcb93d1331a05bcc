// Every rejection the market page sees carries a numeric code and a message.

import { DEFAULT_FAILURE } from '../wallet/base/errors.js';

export function to_provider_error(reason) {
  const message = typeof reason?.message === 'string' ? reason.message : DEFAULT_FAILURE.message;
  const error = new Error(message);
  error.code = typeof reason?.code === 'number' ? reason.code : DEFAULT_FAILURE.code;
  return error;
}
