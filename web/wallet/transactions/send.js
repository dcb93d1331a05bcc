// eth_sendTransaction and quill_transactionSaved. A signed transaction leaves the page only once
// its recovery record is stored, and a request that meets a stored record first reconciles it
// with the chain, so a lost answer is never paid twice.
import { check_account_matches, check_hex_data, is_plain_object, parse_quantity } from '../base/checks.js';
import { CODE, busy_error, page_error } from '../base/errors.js';
import { broadcast, sign_transaction, store_before_send, unresolved_outcome_error } from './broadcast.js';
import { Reconcile, is_pending, reconcile_action } from './reconcile.js';
import { MAX_RECORD_DATA_LENGTH, recorded_fields } from './recovery_records.js';
import { bump_fee, estimate_fees, gas_limit, hex_quantity, read_quantity } from './fees.js';
import { parse_transaction_request, transaction_intent } from './request.js';
import {
  confirm_review,
  recover_review,
  replace_review,
  retry_review,
  start_new_review,
  used_nonce_review,
} from '../reviews/transaction_reviews.js';

const INVALID_ACKNOWLEDGEMENT = 'Invalid transaction acknowledgement.';

// The node's transaction for a hash; absence and any failure both count as not found.
export async function find_transaction(client, hash) {
  try {
    return (await client.request({ method: 'eth_getTransactionByHash', params: [hash] })) ?? null;
  } catch {
    return null;
  }
}

// `fields`: {nonce, gas, maxFeePerGas, maxPriorityFeePerGas} as bigints; `transfer`: the parsed
// request. With `exact`, the stored record of an exact retry, the bytes must sign to its hash
// and nothing is written; otherwise the new record goes over `previous`.
/**
 * @param {AdmittedRequest} request
 * @param {{intent: string, previous?: RecoveryRecord | null, exact?: RecoveryRecord | null}} options
 */
async function sign_and_send(request, transfer, fields, { intent, previous = null, exact = null }) {
  const { account, chain, guard } = request;
  const signed = await sign_transaction(account, chain, { ...transfer, ...fields });
  guard();
  if (exact !== null) {
    if (signed.hash !== exact.hash.toLowerCase()) {
      throw page_error('The recorded transaction could not be reproduced. Nothing was submitted.');
    }
  } else {
    /** @type {RecoveryRecord} */
    const record = {
      hash: signed.hash,
      intent,
      nonce: Number(fields.nonce),
      gas: hex_quantity(fields.gas),
      maxFeePerGas: hex_quantity(fields.maxFeePerGas),
      maxPriorityFeePerGas: hex_quantity(fields.maxPriorityFeePerGas),
      transaction: { to: transfer.to, value: hex_quantity(transfer.value), data: transfer.data },
    };
    await store_before_send(request, record, previous);
  }
  await broadcast(chain, signed);
  guard();
  return signed.hash;
}

// Settles the stored record first. Gives {answer} when the request ends with a hash, or
// {replacing} (the record whose nonce a new attempt takes, or null) when a transaction is to be
// built.
/** @param {AdmittedRequest} request @param {RecoveryRecord} stored */
async function reconcile_stored(request, transfer, intent, stored) {
  const { account, chain, client, guard, review, records } = request;
  const transaction = await find_transaction(client, stored.hash);
  guard();
  let count;
  if (transaction === null) {
    count = await read_quantity(client, 'eth_getTransactionCount', [account.address, 'latest']);
    guard();
  }
  const action = reconcile_action({
    record: stored,
    intent,
    address: account.address,
    chain_id: chain.id,
    transaction,
    count,
  });
  switch (action) {
    case Reconcile.UNRESOLVED:
      throw unresolved_outcome_error(stored.hash);
    case Reconcile.RECOVER:
      await review(recover_review(chain, stored, is_pending(transaction)));
      return { answer: stored.hash };
    case Reconcile.WAIT:
      throw busy_error(
        `Wait for pending transaction ${stored.hash} before submitting another transaction on this network.`,
      );
    case Reconcile.START_NEW:
      await review(start_new_review(chain, account.address, stored));
      return { replacing: null };
    case Reconcile.USED_NONCE:
      await review(used_nonce_review(chain, account.address, stored));
      await records.delete_recovery_record(chain.id, account.address);
      throw page_error(
        'Previous transaction nonce was already used. Check account history and refresh before starting a new transaction.',
        CODE.unresolved,
      );
    case Reconcile.RETRY:
      await review(retry_review(chain, account.address, transfer, stored));
      return { answer: await sign_and_send(request, transfer, recorded_fields(stored), { exact: stored }) };
    default:
      return { replacing: stored };
  }
}

// The gas estimate, fees, balance and nonce are independent reads: they are made at once, so they
// go out as one batch, and the caller awaits them in this order so that the first failure in that
// order is the one answered.
function read_before_review(client, address, transfer, replacing) {
  const reads = {
    estimate: read_quantity(client, 'eth_estimateGas', [
      { from: address, to: transfer.to, value: hex_quantity(transfer.value), data: transfer.data },
    ]),
    fees: estimate_fees(client),
    balance: read_quantity(client, 'eth_getBalance', [address, 'latest']),
    nonce:
      replacing === null
        ? read_quantity(client, 'eth_getTransactionCount', [address, 'pending'])
        : Promise.resolve(BigInt(replacing.nonce)),
  };
  // A read left unawaited behind an earlier failure is not an unhandled rejection.
  for (const read of Object.values(reads)) read.catch(() => {});
  return reads;
}

/** @param {AdmittedRequest} request */
export async function send_transaction(request, params) {
  const { account, chain, client, guard, review, records } = request;
  const transfer = parse_transaction_request(params[0], account.address, chain.id);
  if (transfer.data.length > MAX_RECORD_DATA_LENGTH) {
    throw page_error('Transaction data is too large for safe recovery.');
  }
  const intent = transaction_intent(transfer, account.address, chain.id);
  const stored = await records.read_recovery_record(chain.id, account.address);
  guard();
  let replacing = null;
  if (stored !== null) {
    const settled = await reconcile_stored(request, transfer, intent, stored);
    if (Object.hasOwn(settled, 'answer')) return settled.answer;
    replacing = settled.replacing;
  }

  const reads = read_before_review(client, account.address, transfer, replacing);
  const gas = gas_limit(transfer.gas, await reads.estimate);
  const fees = await reads.fees;
  if (fees === null) throw page_error('Could not estimate the network fee. Try again.');
  if (replacing !== null) {
    fees.maxFeePerGas = bump_fee(fees.maxFeePerGas, BigInt(replacing.maxFeePerGas));
    fees.maxPriorityFeePerGas = bump_fee(fees.maxPriorityFeePerGas, BigInt(replacing.maxPriorityFeePerGas));
  }
  if ((await reads.balance) < transfer.value + gas * fees.maxFeePerGas) {
    throw page_error('Add ETH on this network to cover the amount and network fee.');
  }
  const nonce = await reads.nonce;

  await review(
    replacing === null
      ? confirm_review(chain, account.address, transfer, gas, fees.maxFeePerGas)
      : replace_review(chain, account.address, transfer, gas, fees.maxFeePerGas, replacing),
  );
  return sign_and_send(request, transfer, { nonce, gas, ...fees }, { intent, previous: stored });
}

/** @param {AdmittedRequest} request */
export async function save_acknowledgement(request, params) {
  const { account, chain, guard, records } = request;
  const [acknowledgement] = params;
  if (!is_plain_object(acknowledgement)) throw page_error(INVALID_ACKNOWLEDGEMENT);
  const { hash, account: address, chainId } = acknowledgement;
  check_hex_data(hash);
  check_account_matches(address, account.address);
  if (hash.length !== 66) throw page_error(INVALID_ACKNOWLEDGEMENT);
  if (parse_quantity(chainId) !== BigInt(chain.id)) throw page_error(INVALID_ACKNOWLEDGEMENT);
  await records.acknowledge_broadcast(chain.id, account.address, hash, guard);
  return null;
}
