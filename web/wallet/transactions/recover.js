// quill_transactionJournal and quill_recoverTransaction: the market page reads the account's
// recovery record, and sends the recorded transaction again or cancels it at the same nonce.
import { check_account_matches, is_plain_object, parse_quantity } from '../base/checks.js';
import { page_error } from '../base/errors.js';
import { broadcast, sign_transaction, store_before_send, unresolved_outcome_error } from './broadcast.js';
import { contradicts_record, rpc_quantity } from './reconcile.js';
import { check_recovery_record, recorded_fields } from './recovery_records.js';
import { find_transaction } from './send.js';
import { bump_fee, estimate_fees, hex_quantity, read_quantity } from './fees.js';
import { cancellation_intent } from './request.js';
import { cancel_review, retry_exact_review } from '../reviews/transaction_reviews.js';

const CANCELLATION_GAS = 21_000n;

// Both methods begin alike: the parameter, its account and chain, then the stored record.
/** @param {AdmittedRequest} request */
async function read_recovery_request(request, params) {
  const { account, chain, guard, records } = request;
  const [parameter] = params;
  if (!is_plain_object(parameter)) throw page_error('Invalid transaction recovery request.');
  check_account_matches(parameter.account, account.address);
  if (parse_quantity(parameter.chainId) !== BigInt(chain.id)) {
    throw page_error('Recovery chain does not match the wallet.');
  }
  const stored = await records.read_recovery_record(chain.id, account.address);
  guard();
  return { parameter, stored };
}

// An older record without its unsigned fields is completed from the chain for the answer only.
/**
 * @param {AdmittedRequest} request
 * @returns {Promise<RecoveryRecord | null>}
 */
export async function read_recovery_record(request, params) {
  const { account, chain, client, guard } = request;
  const { stored } = await read_recovery_request(request, params);
  if (stored === null || Object.hasOwn(stored, 'transaction')) return stored;
  const transaction = await find_transaction(client, stored.hash);
  guard();
  if (transaction === null) return stored;
  const value = rpc_quantity(transaction.value);
  const fits = !contradicts_record(transaction, stored, account.address, chain.id) && typeof transaction.to === 'string';
  if (!fits || value === null) throw unresolved_outcome_error(stored.hash);
  return check_recovery_record({
    ...stored,
    transaction: { to: transaction.to, value: hex_quantity(value), data: transaction.input },
  });
}

const NO_UNSIGNED_RECORD =
  'This older transaction has no unsigned recovery record. Recheck its hash and account history.';

// The record's transaction as fields to sign; of an older record without its unsigned fields only
// the nonce and fees count, for its cancellation.
function recorded_original(target, account) {
  const recorded = target.transaction;
  return {
    ...recorded_fields(target),
    to: recorded?.to ?? account.address,
    value: recorded ? BigInt(recorded.value) : 0n,
    data: recorded?.data ?? '0x',
  };
}

async function check_nonce_open(request, original) {
  const { account, client, guard } = request;
  const count = await read_quantity(client, 'eth_getTransactionCount', [account.address, 'latest']);
  guard();
  if (count > original.nonce) {
    throw page_error('This nonce is already included. Recheck the canonical receipt; do not retry or cancel it.');
  }
}

// Signing is deterministic, so the recorded fields must give the recorded hash again.
async function sign_reproduced(request, target, original) {
  const { account, chain, guard } = request;
  const signed = await sign_transaction(account, chain, original);
  guard();
  if (signed.hash !== target.hash.toLowerCase()) {
    throw page_error('Recovery record does not reproduce the original hash. Nothing was submitted.');
  }
  return signed;
}

async function send_recorded(request, record, signed, stored) {
  await store_before_send(request, record, stored);
  await broadcast(request.chain, signed);
  request.guard();
  return signed.hash;
}

// Sends the recorded bytes again: the same fields, fees and nonce.
async function retry_exact(request, handed, stored) {
  const { account, chain, review } = request;
  if (!Object.hasOwn(handed, 'transaction')) throw page_error(NO_UNSIGNED_RECORD);
  const original = recorded_original(handed, account);
  await check_nonce_open(request, original);
  await review(retry_exact_review(chain, account.address, handed, original));
  const signed = await sign_reproduced(request, handed, original);
  return send_recorded(request, handed, signed, stored);
}

// A zero-value self-transfer at the record's nonce with bumped fees. An older record without its
// unsigned fields can be cancelled only while it is the account's stored record.
async function cancel_at_nonce(request, handed, stored) {
  const { account, chain, client, guard, review } = request;
  let target = handed;
  if (!Object.hasOwn(handed, 'transaction')) {
    const usable =
      stored !== null &&
      !Object.hasOwn(stored, 'transaction') &&
      stored.hash.toLowerCase() === handed.hash.toLowerCase();
    if (!usable) throw page_error(NO_UNSIGNED_RECORD);
    target = stored;
  }
  const original = recorded_original(target, account);
  await check_nonce_open(request, original);

  const fees = await estimate_fees(client);
  if (fees === null) throw page_error('Could not estimate cancellation fees.');
  const cancellation = {
    ...original,
    to: account.address,
    value: 0n,
    data: '0x',
    gas: CANCELLATION_GAS,
    maxFeePerGas: bump_fee(fees.maxFeePerGas, original.maxFeePerGas),
    maxPriorityFeePerGas: bump_fee(fees.maxPriorityFeePerGas, original.maxPriorityFeePerGas),
  };
  await review(cancel_review(chain, account.address, target, cancellation));

  if (target.transaction) await sign_reproduced(request, target, original);
  const signed = await sign_transaction(account, chain, cancellation);
  guard();
  const record = {
    hash: signed.hash,
    intent: cancellation_intent(target.hash),
    nonce: target.nonce,
    gas: hex_quantity(cancellation.gas),
    maxFeePerGas: hex_quantity(cancellation.maxFeePerGas),
    maxPriorityFeePerGas: hex_quantity(cancellation.maxPriorityFeePerGas),
    transaction: { to: account.address, value: '0x0', data: '0x' },
  };
  return send_recorded(request, record, signed, stored);
}

/** @param {AdmittedRequest} request */
export async function recover_transaction_request(request, params) {
  const { parameter, stored } = await read_recovery_request(request, params);
  const handed = check_recovery_record(parameter.broadcast);
  const { action } = parameter;
  if (action !== 'retry' && action !== 'cancel') throw page_error('Invalid transaction recovery action.');
  if (stored !== null && stored.hash.toLowerCase() !== handed.hash.toLowerCase()) {
    throw page_error('A newer transaction needs reconciliation first.');
  }
  return action === 'retry' ? retry_exact(request, handed, stored) : cancel_at_nonce(request, handed, stored);
}
