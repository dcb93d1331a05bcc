// The recovery record of an account's last broadcast transaction: its check, its storage key and
// its operations over the storage commands. Writes, deletes and acknowledgements run one at a
// time in the record queue; reads are not queued.
import { check_address, check_hex_data, is_plain_object, parse_quantity } from '../base/checks.js';
import { page_error } from '../base/errors.js';
import { create_op_queue } from '../base/queue.js';
import { create_storage } from '../base/storage.js';

const INVALID_RECORD = 'Invalid broadcast receipt.';
const INVALID_TRANSACTION = 'Invalid recovery transaction.';
const UNREADABLE =
  'Pending transaction storage could not be read. Do not resubmit until the previous transaction is reconciled.';

// "0x" and 32,768 bytes: the most contract data a record keeps.
export const MAX_RECORD_DATA_LENGTH = 65_538;

export const recovery_record_key = (chain_id, address) => `quillmarket.broadcast.v1.${chain_id}.${address.toLowerCase()}`;

// "0x" and 64 hex digits, in any case.
function check_digest(value) {
  check_hex_data(value);
  if (value.length !== 66) throw page_error(INVALID_RECORD);
  return value;
}

function check_record_transaction(transaction) {
  if (!is_plain_object(transaction)) throw page_error(INVALID_TRANSACTION);
  const { to, value, data } = transaction;
  check_hex_data(data);
  if (data.length > MAX_RECORD_DATA_LENGTH) throw page_error(INVALID_TRANSACTION);
  parse_quantity(value);
  check_address(to);
  return { to, value, data };
}

/**
 * The recovery record of a signed transaction, stored before it is sent and answered by
 * quill_transactionJournal: hashes and quantities as "0x" texts.
 * @typedef {object} RecoveryRecord
 * @property {string} hash the signed transaction's hash
 * @property {string} intent the digest of the request it was signed for (request.js)
 * @property {number} nonce
 * @property {string} gas
 * @property {string} maxFeePerGas
 * @property {string} maxPriorityFeePerGas
 * @property {{to: string, value: string, data: string}} [transaction] the unsigned fields; an
 *   older record has none
 */

// Gives the record with exactly its own members, every text as it came in.
/** @returns {RecoveryRecord} */
export function check_recovery_record(value) {
  if (!is_plain_object(value)) throw page_error(INVALID_RECORD);
  const { hash, intent, nonce, gas, maxFeePerGas, maxPriorityFeePerGas } = value;
  if (!Number.isSafeInteger(nonce) || nonce < 0) throw page_error(INVALID_RECORD);
  check_digest(hash);
  check_digest(intent);
  if (parse_quantity(gas) === 0n) throw page_error(INVALID_RECORD);
  const priority = parse_quantity(maxPriorityFeePerGas);
  if (priority > parse_quantity(maxFeePerGas)) throw page_error(INVALID_RECORD);
  const record = { hash, intent, nonce, gas, maxFeePerGas, maxPriorityFeePerGas };
  if (Object.hasOwn(value, 'transaction')) record.transaction = check_record_transaction(value.transaction);
  return record;
}

// A checked record's nonce, gas and fees as bigints, the fields to sign it again with.
/** @param {RecoveryRecord} record */
export const recorded_fields = (record) => ({
  nonce: BigInt(record.nonce),
  gas: BigInt(record.gas),
  maxFeePerGas: BigInt(record.maxFeePerGas),
  maxPriorityFeePerGas: BigInt(record.maxPriorityFeePerGas),
});

// `invoke` is the shell's invoke.
export function create_recovery_records(invoke) {
  const { read_stored_value, write_stored_value, delete_stored_value } = create_storage(invoke);
  const enqueue_record_op = create_op_queue();

  // A record that cannot be read stays as it is: nothing may be sent over it.
  /** @returns {Promise<RecoveryRecord | null>} */
  async function read_recovery_record(chain_id, address) {
    const text = await read_stored_value(recovery_record_key(chain_id, address));
    if (text === null) return null;
    try {
      return check_recovery_record(JSON.parse(text));
    } catch {
      throw page_error(UNREADABLE);
    }
  }

  // Runs at once up to the queue, so the record is taken as it is now.
  /** @param {number} chain_id @param {string} address @param {RecoveryRecord} record */
  async function write_recovery_record(chain_id, address, record) {
    check_address(address);
    const text = JSON.stringify(record);
    return enqueue_record_op(() => write_stored_value(recovery_record_key(chain_id, address), text));
  }

  const delete_recovery_record = (chain_id, address) =>
    enqueue_record_op(() => delete_stored_value(recovery_record_key(chain_id, address)));

  // Deletes the record only if it still holds the acknowledged hash when the operation runs;
  // `guard` may end the operation before anything is deleted.
  const acknowledge_broadcast = (chain_id, address, hash, guard) =>
    enqueue_record_op(async () => {
      const record = await read_recovery_record(chain_id, address);
      guard();
      if (record !== null && record.hash.toLowerCase() === hash.toLowerCase()) {
        await delete_stored_value(recovery_record_key(chain_id, address));
      }
    });

  return {
    read_recovery_record,
    write_recovery_record,
    delete_recovery_record,
    acknowledge_broadcast,
    enqueue_record_op,
  };
}
