// The market's web API as the portfolio reads it: JSON objects fetched without credentials or
// cache, bounded in time and size, inventory lists read page by page, and the picture rule.
import { page_error } from '../base/errors.js';
import { is_plain_object } from '../base/checks.js';

export const PROFILE_CLOSED = 'Profile closed.';
export const UNAVAILABLE = 'Account data is temporarily unavailable.';
export const TOO_LARGE = 'Inventory page too large.';
export const INVALID_DATA = 'Invalid account data.';
export const INVALID_PAGE = 'Invalid inventory page.';
export const CURSOR_STUCK = 'Inventory cursor did not advance.';

const TIME_LIMIT_MS = 10_000;
const MAX_CHARACTERS = 2_000_000;
const PAGE_SIZE = 100;
const MAX_PAGES = 3;
const MAX_CURSOR = 500;
const MAX_IMAGE_URL = 2000;

export const closed_error = () => page_error(PROFILE_CLOSED);

// A list of at most `limit` objects, or the failure that ends the part.
export function object_list(value, limit) {
  if (!Array.isArray(value) || value.length > limit) throw page_error(INVALID_PAGE);
  if (!value.every(is_plain_object)) throw page_error(INVALID_DATA);
  return value;
}

// The body as text, or null once it passes the character limit (the rest is not read).
async function read_limited(response) {
  if (response.body === null) return '';
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    text += decoder.decode(value, { stream: !done });
    if (text.length > MAX_CHARACTERS) {
      reader.cancel().catch(() => {});
      return null;
    }
    if (done) return text;
  }
}

// origin: the API's https origin; image_hosts: the hosts pictures may come from.
export function create_market_api({ origin, image_hosts, fetch = globalThis.fetch }) {
  async function fetch_account_json(path, abort) {
    if (abort.aborted) throw closed_error();
    const request = new AbortController();
    const stop = () => request.abort();
    abort.addEventListener('abort', stop);
    // The limit covers the answer and its body.
    const timer = setTimeout(stop, TIME_LIMIT_MS);
    // A transport failure is the service's; closing the sheet is ours.
    const failed = () => {
      throw abort.aborted ? closed_error() : page_error(UNAVAILABLE);
    };
    let text;
    try {
      const response = await fetch(origin + path, {
        credentials: 'omit',
        cache: 'no-store',
        signal: request.signal,
      }).catch(failed);
      if (response.status < 200 || response.status > 299) {
        response.body?.cancel().catch(() => {});
        throw page_error(UNAVAILABLE);
      }
      text = await read_limited(response).catch(failed);
    } finally {
      clearTimeout(timer);
      abort.removeEventListener('abort', stop);
    }
    if (text === null) throw page_error(TOO_LARGE);
    let value;
    try {
      value = JSON.parse(text);
    } catch {
      throw page_error(INVALID_DATA);
    }
    if (!is_plain_object(value)) throw page_error(INVALID_DATA);
    return value;
  }

  // At most three pages of a list; each page's cursor must be new to this list.
  async function fetch_inventory(base, list, owner, abort) {
    const items = [];
    const cursors = new Set();
    let before = null;
    for (let page = 1; page <= MAX_PAGES; page += 1) {
      const query = new URLSearchParams({ owner, limit: String(PAGE_SIZE) });
      if (before !== null) query.set('before', before);
      const answer = await fetch_account_json(`${base}/${list}?${query}`, abort);
      items.push(...object_list(answer.items, PAGE_SIZE));
      if (answer.next === null) return { items, complete: true };
      const next = answer.next;
      if (typeof next !== 'string' || next === '' || next.length > MAX_CURSOR || cursors.has(next)) {
        throw page_error(CURSOR_STUCK);
      }
      cursors.add(next);
      before = next;
    }
    return { items, complete: false };
  }

  // The normalised address of an allowed picture, or undefined.
  function safe_image_url(text) {
    if (typeof text !== 'string' || text.length > MAX_IMAGE_URL) return undefined;
    let url;
    try {
      url = new URL(text, origin);
    } catch {
      return undefined;
    }
    const allowed = url.protocol === 'https:' && url.username === '' && url.password === '';
    return allowed && image_hosts.includes(url.host) ? url.href : undefined;
  }

  return { origin, fetch_account_json, fetch_inventory, safe_image_url };
}
