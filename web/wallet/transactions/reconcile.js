// What a new request does with the account's stored record, given what the chain says of the
// recorded transaction. Pure: the sending flow reads the chain and acts on the answer.
import { is_plain_object } from '../base/checks.js';

// RECOVER answers the recorded hash; WAIT refuses while it is pending; START_NEW sends a new
// transaction after the recorded one was included; UNRESOLVED refuses a node answer that does
// not fit the record; USED_NONCE clears a record whose nonce went elsewhere; RETRY sends the
// recorded bytes again; REPLACE sends the new request at the recorded nonce.
export const Reconcile = Object.freeze({
  RECOVER: 'recover',
  WAIT: 'wait',
  START_NEW: 'start_new',
  UNRESOLVED: 'unresolved',
  USED_NONCE: 'used_nonce',
  RETRY: 'retry',
  REPLACE: 'replace',
});

const same_text = (a, b) => typeof a === 'string' && typeof b === 'string' && a.toLowerCase() === b.toLowerCase();

// A JSON-RPC quantity as a bigint, or null when it is not one.
export const rpc_quantity = (value) =>
  typeof value === 'string' && /^0x[0-9a-fA-F]+$/.test(value) ? BigInt(value) : null;

// Whether a transaction the node returned for a record's hash cannot be that record's: another
// hash, sender, nonce or chain. Hashes are compared ignoring case, as the record may hold either.
/** @param {object} transaction @param {RecoveryRecord} record */
export function contradicts_record(transaction, record, address, chain_id) {
  if (!is_plain_object(transaction)) return true;
  if (!same_text(transaction.hash, record.hash) || !same_text(transaction.from, address)) return true;
  if (rpc_quantity(transaction.nonce) !== BigInt(record.nonce)) return true;
  const carried = transaction.chainId;
  return carried !== undefined && carried !== null && rpc_quantity(carried) !== BigInt(chain_id);
}

export const is_pending = (transaction) => transaction.blockHash === undefined || transaction.blockHash === null;

const is_block_hash = (value) => typeof value === 'string' && /^0x[0-9a-fA-F]{64}$/.test(value);

// `transaction`: the node's answer for the record's hash, null when it was not found (or the
// lookup failed); `count`: the account's transaction count at "latest", needed only then.
/** @param {{record: RecoveryRecord, intent: string, address: string, chain_id: number, transaction: object | null, count?: bigint}} facts */
export function reconcile_action({ record, intent, address, chain_id, transaction, count }) {
  if (transaction !== null) {
    if (contradicts_record(transaction, record, address, chain_id)) return Reconcile.UNRESOLVED;
    if (!is_pending(transaction) && !is_block_hash(transaction.blockHash)) return Reconcile.UNRESOLVED;
    if (same_text(record.intent, intent)) return Reconcile.RECOVER;
    return is_pending(transaction) ? Reconcile.WAIT : Reconcile.START_NEW;
  }
  if (count > BigInt(record.nonce)) return Reconcile.USED_NONCE;
  return same_text(record.intent, intent) ? Reconcile.RETRY : Reconcile.REPLACE;
}
