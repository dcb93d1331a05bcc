// The words of the transaction reviews: their titles, their row labels and the ETH text of an
// amount. The builders write them; the trade step and the Transfer screen read reviews back by
// them, so a reworded label cannot leave a reader looking for the old one.
import { formatEther, parseEther } from 'viem';

export const TITLE = Object.freeze({
  confirm: 'CONFIRM TRANSACTION',
  replace: 'REPLACE UNCONFIRMED TRANSACTION',
  recover: 'RECOVER TRANSACTION',
  start_new: 'START NEW TRANSACTION',
  used_nonce: 'RECONCILE USED NONCE',
  retry: 'RETRY TRANSACTION',
  retry_exact: 'RETRY EXACT TRANSACTION',
  cancel: 'CANCEL PENDING TRANSACTION',
  sale: 'Confirm sale',
});

export const LABEL = Object.freeze({
  network: 'NETWORK',
  from: 'FROM',
  to: 'TO',
  amount: 'AMOUNT',
  max_fee: 'MAX NETWORK FEE',
  account: 'ACCOUNT',
  previous_attempt_hash: 'PREVIOUS ATTEMPT HASH',
  previous_included_hash: 'PREVIOUS INCLUDED HASH',
  last_attempt_hash: 'LAST ATTEMPT HASH',
  original_hash: 'ORIGINAL HASH',
  transaction_hash: 'TRANSACTION HASH',
  same_nonce: 'SAME NONCE',
  original_nonce: 'ORIGINAL NONCE',
  used_nonce: 'USED NONCE',
  status: 'STATUS',
  quantity: 'QUANTITY',
  minimum_proceeds: 'MINIMUM PROCEEDS',
  recipient: 'RECIPIENT',
});

// All decimals, no trailing zeros, no grouping: 1.5 × 10^18 wei is "1.5 ETH", zero "0 ETH".
export const eth_text = (wei) => `${formatEther(wei)} ETH`;

// The review's network fee in wei, read back from its row; null without the row or when its
// value is no ETH text of whole wei (at most 18 decimals).
export function review_fee(review) {
  const row = Array.isArray(review?.rows) ? review.rows.find((candidate) => candidate?.label === LABEL.max_fee) : undefined;
  const amount = /^(\d+(?:\.(\d+))?) ETH$/.exec(typeof row?.value === 'string' ? row.value : '');
  if (amount === null || (amount[2] ?? '').length > 18) return null;
  return parseEther(amount[1]);
}
