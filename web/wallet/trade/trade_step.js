// The trade step of the request channel: how a market transaction's review goes. A buy or an
// opening that passes verification is approved without a dialog and one that does not is
// refused; a sale is confirmed as a sale; anything else gets the normal review.
import { NO_CONTRACTS } from './contracts.js';
import { cancelled_error, page_error } from '../base/errors.js';
import { classify_trade, start_trade_reads, verify_trade } from './market_trades.js';
import { LABEL, TITLE, eth_text } from '../reviews/vocabulary.js';

export const UNVERIFIED_TRADE_MESSAGE = 'This trade could not be verified. Refresh the market and try again.';
const unverified_trade = () => page_error(UNVERIFIED_TRADE_MESSAGE);

export const FOREIGN_RECIPIENT_WARNING = 'Not this wallet: the proceeds go to another address.';

// Where the money of a sale goes is in its contract data only, so the review shows it as rows.
function sale_review(record, sale, own_address) {
  const own = sale.recipient.toLowerCase() === own_address.toLowerCase();
  return {
    ...record,
    title: TITLE.sale,
    rows: [
      { label: LABEL.quantity, value: String(sale.count) },
      { label: LABEL.minimum_proceeds, value: eth_text(sale.min_proceeds) },
      { label: LABEL.recipient, value: own ? sale.recipient : `${sale.recipient}\n${FOREIGN_RECIPIENT_WARNING}` },
      ...record.rows,
    ],
  };
}

// Resolves with the ReviewStep (provider.js) of this transaction, used in place of
// `review_request`, or rejects at once for a trade that classifies invalid.
//   transaction: the request's first parameter; account: the unlocked account when it came;
//   epoch: the message's epoch; session: the page's session (its check and account);
//   approvals: create_contract_approvals; chain_client: the reads;
//   review_request(record, epoch): the approval dialog.
export async function prepare_trade_review({
  transaction,
  account,
  epoch,
  session,
  approvals,
  chain_client,
  review_request,
}) {
  // Without approved contracts every buy and opening classifies invalid.
  const contracts = await approvals.refresh_wallet_contracts().catch(() => NO_CONTRACTS);
  const trade = classify_trade(transaction, account.address, contracts.runtimes);
  if (trade.kind === 'invalid') throw unverified_trade();
  const reads =
    trade.kind === 'open' || trade.kind === 'buy'
      ? start_trade_reads(transaction, account.address, chain_client, approvals.code_hash_cache, contracts.runtimes)
      : null;

  /** @param {ReviewRequest} record */
  return async function trade_review(record) {
    if (record.title !== TITLE.confirm || trade.kind === 'other') return review_request(record, epoch);
    if (trade.kind === 'sell') return review_request(sale_review(record, trade, account.address), epoch);
    const verified = await verify_trade(transaction, account.address, record, reads, contracts.runtimes).catch(
      () => false,
    );
    const latest = await approvals.refresh_wallet_contracts();
    await session.check(epoch);
    if (!session.holds_account(account)) throw cancelled_error();
    if (!verified || latest.revision !== contracts.revision) throw unverified_trade();
  };
}
