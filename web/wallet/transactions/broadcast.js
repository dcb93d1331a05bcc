// Signing a transaction and sending it once, with its recovery record stored before it leaves.
import { createPublicClient, http, keccak256 } from 'viem';

import { CODE, page_error } from '../base/errors.js';

export function unresolved_outcome_error(hash) {
  return page_error(
    `Transaction outcome is unresolved. Check ${hash} on this network before retrying. Do not submit a replacement until this hash is reconciled.`,
    CODE.unresolved,
  );
}

// `fields`: {nonce, gas, maxFeePerGas, maxPriorityFeePerGas, to, value, data}, numbers as
// bigints. Signing is deterministic, so equal fields give equal bytes.
export async function sign_transaction(account, chain, fields) {
  const raw = await account.signTransaction({
    type: 'eip1559',
    chainId: chain.id,
    nonce: Number(fields.nonce),
    maxPriorityFeePerGas: fields.maxPriorityFeePerGas,
    maxFeePerGas: fields.maxFeePerGas,
    gas: fields.gas,
    to: fields.to,
    value: fields.value,
    data: fields.data,
    accessList: [],
  });
  return { raw, hash: keccak256(raw) };
}

// Writes the record of what is about to be sent. A session that ended meanwhile gets the
// previous record back (or none) and nothing is sent.
/**
 * @param {AdmittedRequest} request
 * @param {RecoveryRecord} record
 * @param {RecoveryRecord | null} previous
 */
export async function store_before_send(request, record, previous) {
  const { records, chain, account, guard } = request;
  await records.write_recovery_record(chain.id, account.address, record);
  try {
    guard();
  } catch (error) {
    const restore =
      previous === null
        ? records.delete_recovery_record(chain.id, account.address)
        : records.write_recovery_record(chain.id, account.address, previous);
    // The guard's refusal is the answer either way; a record of an unsent transaction is harmless.
    await restore.catch(() => {});
    throw error;
  }
}

// Its own client with no retry, so a send is never repeated; a lost or odd answer leaves the
// outcome unknown.
export async function broadcast(chain, signed) {
  const client = createPublicClient({
    chain,
    transport: http(chain.rpcUrls.default.http[0], { retryCount: 0, timeout: 30_000 }),
  });
  let answer;
  try {
    answer = await client.request({ method: 'eth_sendRawTransaction', params: [signed.raw] });
  } catch {
    throw unresolved_outcome_error(signed.hash);
  }
  if (typeof answer !== 'string' || answer.toLowerCase() !== signed.hash) throw unresolved_outcome_error(signed.hash);
}
