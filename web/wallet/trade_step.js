// The trade step of the request channel: how a market transaction's review goes. A buy or an
// opening that passes verification is approved without a dialog and one that does not is
// refused; a sale is confirmed as a sale; anything else gets the normal review.
import { NO_CONTRACTS } from './contracts.js';
import { cancelled_error, page_error } from './errors.js';
import { classify_trade, verify_trade } from './trade.js';
import { CONFIRM_TITLE } from './transaction_reviews.js';

export const UNVERIFIED_TRADE_MESSAGE = 'This trade could not be verified. Refresh the market and try again.';
const unverified_trade = () => page_error(UNVERIFIED_TRADE_MESSAGE);

const sale_review = (review, count) => ({
  ...review,
  title: 'Confirm sale',
  rows: [{ label: 'QUANTITY', value: String(count ?? 1) }, ...review.rows],
});

// Resolves with the review step that the provider runs for this transaction in place of
// `review_request`, or rejects at once for a trade that classifies invalid.
//   transaction: the request's first parameter; account: the unlocked account when it came;
//   epoch: the message's epoch; approvals: create_contract_approvals; chain_client: the reads;
//   review_request(record): the approval dialog; refresh_context(): the shell's context;
//   current_account(): the unlocked account now.
export async function prepare_trade_review({
  transaction,
  account,
  epoch,
  approvals,
  chain_client,
  review_request,
  refresh_context,
  current_account,
}) {
  // Without approved contracts every buy and opening classifies invalid.
  const contracts = await approvals.refresh_wallet_contracts().catch(() => NO_CONTRACTS);
  const trade = classify_trade(transaction, account.address, contracts.runtimes);
  if (trade.kind === 'invalid') throw unverified_trade();

  return async function trade_review(review) {
    if (review.title !== CONFIRM_TITLE || trade.kind === 'other') return review_request(review);
    if (trade.kind === 'sell') return review_request(sale_review(review, trade.count));
    const verified = await verify_trade(
      transaction,
      account.address,
      review,
      chain_client,
      approvals.code_hash_cache,
      contracts.runtimes,
    ).catch(() => false);
    const latest = await approvals.refresh_wallet_contracts();
    const context = await refresh_context();
    if (context.epoch !== epoch || !context.active || current_account()?.address !== account.address)
      throw cancelled_error();
    if (!verified || latest.revision !== contracts.revision) throw unverified_trade();
  };
}
