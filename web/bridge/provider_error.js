// Every rejection the market page sees carries a numeric code and a message.

export const DEFAULT_ERROR_CODE = -32000;
export const DEFAULT_ERROR_MESSAGE = 'The local wallet could not complete this request.';

export function to_provider_error(reason) {
  const message = typeof reason?.message === 'string' ? reason.message : DEFAULT_ERROR_MESSAGE;
  const error = new Error(message);
  error.code = typeof reason?.code === 'number' ? reason.code : DEFAULT_ERROR_CODE;
  return error;
}
