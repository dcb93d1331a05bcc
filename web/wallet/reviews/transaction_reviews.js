// What the user is shown before a transaction is signed, sent again, cancelled or its record
// reconciled: the review records, in the words of vocabulary.js.
import { LABEL, TITLE, eth_text } from './vocabulary.js';

const REPLACE_TEXT =
  'Replace the previous unconfirmed attempt with these newly reviewed fields and fees at its SAME nonce. Only one attempt can execute; the original may still win the race. This is not confirmation or cancellation of the original transaction.';
const RECOVER_TEXT =
  'This request matches a previous transaction whose response was interrupted. Continue to return its existing hash. No new transaction will be signed.';
const START_NEW_TEXT =
  'A previous transaction was included, but the page did not acknowledge saving its result. This request has different transaction data, which may be a refreshed deadline for the same purchase. Continuing starts a NEW transaction and can charge you again. Cancel and check the previous hash if you intended to recover that purchase.';
const USED_NONCE_TEXT =
  'The network reports this nonce was already used, but does not identify this attempted hash. An earlier attempt may have won. This does NOT confirm the current request. Continue only to clear its recovery record; nothing will be signed. Check account history and refresh first. A later new transaction can charge you again.';
const RETRY_TEXT =
  'The network has not returned this transaction. Retry only its exact original bytes and nonce. This cannot create a second transaction.';
const RETRY_EXACT_TEXT =
  'Retry the exact original fields, fees and nonce. No new nonce is permitted. An expired contract deadline may revert and still consume gas.';
const CANCEL_TEXT =
  'Submit a zero-value self-transfer at the SAME nonce with higher fees. Cancellation is NOT guaranteed: the original may win. Only one can execute. Recheck the confirmed result before starting another purchase.';

/**
 * What the user approves before anything is signed or sent: built here for transactions, by
 * signing/signing.js for messages and typed data, and shown by ui/review.js or, inside the home
 * dialog, by ui/transfer.js.
 * @typedef {object} ReviewRequest
 * @property {string} title the screen's title (vocabulary.js)
 * @property {{label: string, value: string}[]} rows the facts to approve, in order
 * @property {string} [detail] a long text below the rows
 */

const row = (label, value) => ({ label, value });
const with_data = (text, data) => `${text}\n\nContract data\n${data}`;

// `transfer`: {to, value, data} with value in wei; `gas` and `max_fee` the limit and fee cap.
function transfer_rows(chain, from, transfer, gas, max_fee) {
  return [
    row(LABEL.network, chain.name),
    row(LABEL.from, from),
    row(LABEL.to, transfer.to),
    row(LABEL.amount, eth_text(transfer.value)),
    row(LABEL.max_fee, eth_text(gas * max_fee)),
  ];
}

/** @returns {ReviewRequest} */
export function confirm_review(chain, from, transfer, gas, max_fee) {
  const review = { title: TITLE.confirm, rows: transfer_rows(chain, from, transfer, gas, max_fee) };
  if (transfer.data !== '0x') review.detail = `Contract data\n${transfer.data}`;
  return review;
}

export const replace_review = (chain, from, transfer, gas, max_fee, previous) => ({
  title: TITLE.replace,
  rows: [
    ...transfer_rows(chain, from, transfer, gas, max_fee),
    row(LABEL.previous_attempt_hash, previous.hash),
    row(LABEL.same_nonce, String(previous.nonce)),
  ],
  detail: with_data(REPLACE_TEXT, transfer.data),
});

export const recover_review = (chain, record, pending) => ({
  title: TITLE.recover,
  rows: [
    row(LABEL.network, chain.name),
    row(LABEL.transaction_hash, record.hash),
    row(LABEL.status, pending ? 'PENDING' : 'INCLUDED'),
  ],
  detail: RECOVER_TEXT,
});

export const start_new_review = (chain, from, record) => ({
  title: TITLE.start_new,
  rows: [row(LABEL.previous_included_hash, record.hash), row(LABEL.network, chain.name), row(LABEL.from, from)],
  detail: START_NEW_TEXT,
});

export const used_nonce_review = (chain, account, record) => ({
  title: TITLE.used_nonce,
  rows: [
    row(LABEL.network, chain.name),
    row(LABEL.account, account),
    row(LABEL.last_attempt_hash, record.hash),
    row(LABEL.used_nonce, String(record.nonce)),
  ],
  detail: USED_NONCE_TEXT,
});

// The recorded fees are the record's hex texts.
export const retry_review = (chain, from, transfer, record) => ({
  title: TITLE.retry,
  rows: [
    ...transfer_rows(chain, from, transfer, BigInt(record.gas), BigInt(record.maxFeePerGas)),
    row(LABEL.original_nonce, String(record.nonce)),
    row(LABEL.transaction_hash, record.hash),
  ],
  detail: with_data(RETRY_TEXT, transfer.data),
});

// `sent`: the transaction to be sent, {to, value, data, gas, maxFeePerGas}, amounts in wei.
function recovery_rows(chain, account, record, sent) {
  return [
    row(LABEL.network, chain.name),
    row(LABEL.account, account),
    row(LABEL.original_hash, record.hash),
    row(LABEL.same_nonce, String(record.nonce)),
    row(LABEL.to, sent.to),
    row(LABEL.amount, eth_text(sent.value)),
    row(LABEL.max_fee, eth_text(sent.gas * sent.maxFeePerGas)),
  ];
}

export const retry_exact_review = (chain, account, record, original) => ({
  title: TITLE.retry_exact,
  rows: recovery_rows(chain, account, record, original),
  detail: with_data(RETRY_EXACT_TEXT, original.data),
});

export const cancel_review = (chain, account, record, cancellation) => ({
  title: TITLE.cancel,
  rows: recovery_rows(chain, account, record, cancellation),
  detail: CANCEL_TEXT,
});
