// The one chain the wallet serves and its JSON-RPC read client. The endpoint is build
// configuration, so the entry module passes it in.
import { BaseError, HttpRequestError, createPublicClient, defineChain, http } from 'viem';

import { page_error } from './errors.js';

export const ROBINHOOD_CHAIN_ID = 4663;

export function define_robinhood_chain(rpc_url) {
  return defineChain({
    id: ROBINHOOD_CHAIN_ID,
    name: 'Robinhood Chain',
    nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 },
    rpcUrls: { default: { http: [rpc_url] } },
  });
}

// One retry, 15 s per attempt. Each POST from the page pays a connection of its own, so the reads
// made in one turn of the event loop go out as one JSON-RPC batch; each read keeps its own answer,
// error and retry.
export function make_chain_client(chain) {
  return createPublicClient({
    chain,
    transport: http(chain.rpcUrls.default.http[0], { retryCount: 1, timeout: 15_000, batch: true }),
  });
}

export const UNREACHABLE_MESSAGE = 'The network could not be reached. Check your connection and try again.';

// No answer came at all: fetch rejects with a TypeError when the endpoint cannot be reached
// (WebKit's bare "Load failed"). An HTTP error status or an answer that does not parse is the
// endpoint's own failure and keeps its message.
function is_unreachable(error) {
  const http_error = error instanceof BaseError ? error.walk((inner) => inner instanceof HttpRequestError) : null;
  return http_error instanceof HttpRequestError && http_error.cause instanceof TypeError;
}

// The client's full message names the endpoint and echoes the request body; what goes back to
// the market page is the endpoint's own message (or the client's short one) and its code.
export function chain_request_error(error) {
  if (is_unreachable(error)) return page_error(UNREACHABLE_MESSAGE);
  const message = [error?.details, error?.shortMessage, error?.message].find(
    (text) => typeof text === 'string' && text,
  );
  return page_error(message ?? 'The chain request failed.', typeof error?.code === 'number' ? error.code : undefined);
}
