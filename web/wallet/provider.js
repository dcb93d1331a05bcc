// The wallet page's EIP-1193 request handler, over the page's session (account/session.js): its
// epoch and market-active flag bind each request, and its connected account signs.
//
// connect() opens the home dialog and resolves with the connected address. Each request brings
// its own review step (ReviewStep): the page's approval dialog, the trade step or the Transfer
// screen's review. `records`: the account's recovery records (create_recovery_records of transactions/recovery_records.js).
import { page_class_of } from './base/wallet_methods.js';
import { chain_request_error, make_chain_client } from './base/chain.js';
import { is_plain_object, parse_quantity } from './base/checks.js';
import {
  BUSY_MESSAGE,
  CODE,
  busy_error,
  cancelled_error,
  page_error,
  session_changed_error,
  unsupported_error,
} from './base/errors.js';
import { recover_transaction_request, read_recovery_record } from './transactions/recover.js';
import { save_acknowledgement, send_transaction } from './transactions/send.js';
import { sign_personal_message, sign_typed_data } from './signing/signing.js';

const SESSION_LIMIT_MS = 120_000;


// By page class (base/wallet_methods.js).
const signing_methods = new Map([
  ['acknowledge', save_acknowledgement],
  ['record_read', read_recovery_record],
  ['recover', recover_transaction_request],
  ['personal_sign', sign_personal_message],
  ['typed_data', sign_typed_data],
  ['send', send_transaction],
]);

/**
 * How a request's record is reviewed: resolves once the user (or, for a verified trade, the trade
 * step) approves the ReviewRequest of the request bound to the epoch; rejects otherwise.
 * @typedef {(record: ReviewRequest, epoch: number) => Promise<void>} ReviewStep
 */

/**
 * What a signing method is handed once its request is admitted.
 * @typedef {object} AdmittedRequest
 * @property {object} account the connected account that signs (account/vault.js)
 * @property {object} chain the current chain
 * @property {object} client the request's own read client of that chain
 * @property {(options?: {limited?: boolean}) => void} guard throws once the request's session has
 *   changed or its time is up
 * @property {(record: ReviewRequest) => Promise<void>} review
 *   the request's ReviewStep for its epoch: resolves once the record is approved in the same
 *   session and account
 * @property {object} records the account's recovery records (transactions/recovery_records.js)
 */

function completion() {
  let complete;
  const done = new Promise((resolve) => {
    complete = resolve;
  });
  return { done, complete };
}

export class WalletProvider {
  #session;
  #connect;
  #now;
  #records;

  constructor(chains, { session, connect, now = Date.now, records }) {
    if (chains.length === 0) throw page_error('No wallet chains configured.');
    this.chains = chains;
    this.chainId = chains[0].id;
    this.signing = false;
    this.recordRead = undefined;
    this.#session = session;
    this.#connect = connect;
    this.#now = now;
    this.#records = records;
  }

  // `review`: the request's review step, null for a method that shows nothing. `epoch`: the
  // broker epoch the request belongs to (its wallet message's). The page may have seen a later one
  // while it prepared the request: the market was then told it was cancelled.
  /**
   * @param {string} method
   * @param {unknown[]} params
   * @param {ReviewStep | null} review
   * @param {number} epoch
   */
  async request(method, params, review, epoch) {
    const session = this.#session;
    const deadline = this.#now() + SESSION_LIMIT_MS;
    const guard = ({ limited = true } = {}) => {
      const changed = !session.is_current(epoch) || (limited && this.#now() > deadline);
      if (changed) throw session_changed_error('Wallet session changed or expired. Try again.');
    };
    if (!session.market_active) throw session_changed_error('Open quillmarket to continue.');
    if (!session.is_current(epoch)) throw cancelled_error();

    const page_class = page_class_of(method);
    switch (page_class) {
      case 'connect': {
        const address = await this.#connect();
        guard({ limited: false });
        return [address];
      }
      case 'accounts': {
        const account = await session.connected_account();
        guard();
        return account ? [account.address] : [];
      }
      case 'chain_id':
        return `0x${this.chainId.toString(16)}`;
      case 'net_version':
        return String(this.chainId);
      case 'switch_chain':
        return this.#switch_chain(params, guard);
      default:
        break;
    }

    const chain = this.chains.find((candidate) => candidate.id === this.chainId);
    const client = make_chain_client(chain);
    if (page_class === 'read') {
      try {
        return await client.request({ method, params });
      } catch (error) {
        throw chain_request_error(error);
      }
    }
    const sign = signing_methods.get(page_class);
    if (sign === undefined) throw unsupported_error(method);
    return this.#run_signing(page_class, params, { chain, client, guard, epoch, review }, sign);
  }

  async #wait_for_record_read(guard) {
    while (this.recordRead !== undefined) {
      await this.recordRead.done;
      guard();
    }
  }

  async #switch_chain(params, guard) {
    await this.#wait_for_record_read(guard);
    // No code: the market reads -32002 as a request waiting behind the open dialog, and a chain
    // switch is refused outright, not queued.
    if (this.signing) throw page_error(BUSY_MESSAGE);
    const [target] = params;
    if (!is_plain_object(target)) throw page_error('Invalid chain.');
    const id = parse_quantity(target.chainId);
    const chain = this.chains.find((candidate) => BigInt(candidate.id) === id);
    if (chain === undefined) throw page_error('This network is not supported by quillmarket.', CODE.unknown_chain);
    this.chainId = chain.id;
    return null;
  }

  async #run_signing(page_class, params, { chain, client, guard, epoch, review }, sign) {
    await this.#wait_for_record_read(guard);
    if (this.signing) throw busy_error();
    this.signing = true;
    const record_read = page_class === 'record_read' ? completion() : undefined;
    if (record_read) this.recordRead = record_read;
    try {
      const account = await this.#session.connected_account();
      guard();
      if (!account) throw page_error('Log in to your wallet first.', CODE.unauthorized);
      /** @param {ReviewRequest} record */
      const review_step = async (record) => {
        guard();
        await review(record, epoch);
        // The context read again, then the same account still.
        await this.#session.connected_account();
        guard();
        if (!this.#session.holds_account(account) || this.chainId !== chain.id) {
          throw session_changed_error('Wallet session changed. Try again.');
        }
      };
      /** @type {AdmittedRequest} */
      const request = { account, chain, client, guard, review: review_step, records: this.#records };
      return await sign(request, params);
    } finally {
      this.signing = false;
      if (record_read) {
        this.recordRead = undefined;
        record_read.complete();
      }
    }
  }
}
