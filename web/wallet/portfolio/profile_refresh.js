// The profile sheet's refresh: one portfolio load at a time, each step drawn on the sheet while it
// is still the mounted one and its load was not aborted.
import { is_page_error } from '../base/errors.js';
import { format_eth, format_rate, format_usd } from './money.js';

export const PORTFOLIO_NOTE =
  'ESTIMATE · CASHABLE CARDS + SEALED PACKS. PENDING CARDS & COLLECTED NFTS ARE UNPRICED.';
const FALLBACK_MESSAGE = 'Wallet data unavailable.';

const eth_text = (wei) => (wei === undefined ? undefined : `${format_eth(wei)} ETH`);

function item_value({ valueWei }, rate) {
  if (valueWei === undefined) return 'UNPRICED';
  return rate === undefined ? eth_text(valueWei) : format_usd(valueWei, rate);
}

// The sheet's model with snapshot S drawn in; `as_of` is the local time of this step.
export function model_from_snapshot(model, S, status, as_of) {
  return {
    ...model,
    status,
    username: S.username,
    avatarUrl: S.avatarUrl,
    asOf: as_of,
    cash: { usd: format_usd(S.balanceWei, S.ethUsd), eth: eth_text(S.balanceWei) },
    rate: S.ethUsd === undefined ? undefined : format_rate(S.ethUsd),
    portfolio: {
      usd: format_usd(S.portfolioWei, S.ethUsd),
      eth: eth_text(S.portfolioWei),
      holdings: S.complete ? S.holdings.length : undefined,
      partial: !S.complete,
      note: PORTFOLIO_NOTE,
      items: S.holdings.map((holding) => ({
        id: holding.id,
        name: holding.name,
        quantity: `${holding.quantity} ${holding.kind.toUpperCase()}`,
        value: item_value(holding, S.ethUsd),
      })),
    },
    error: S.notices.length > 0 ? S.notices.join(' ') : undefined,
  };
}

const local_time = () => new Date().toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

// profile: the profile slot (ui/profile/slot.js) with the mounted sheet and its load;
// load_portfolio(address, client, abort, progress); chain_client: the page's read client.
// Gives refresh(sheet, check_context).
export function create_profile_refresh({ profile, load_portfolio, chain_client, clock = local_time }) {
  return async function refresh(sheet, check_context) {
    const load = profile.start_load();
    const current = () => profile.shows(sheet) && !load.signal.aborted;
    const apply = (snapshot, status) => {
      if (current()) sheet.update(model_from_snapshot(sheet.model, snapshot, status, clock()));
    };

    sheet.update({ ...sheet.model, status: 'loading', error: undefined });
    try {
      const snapshot = await load_portfolio(sheet.model.address, chain_client, load.signal, (step) =>
        apply(step, 'loading'),
      );
      await check_context();
      apply(snapshot, 'ready');
    } catch (error) {
      if (!current()) return;
      sheet.update({ ...sheet.model, status: 'error', error: is_page_error(error) ? error.message : FALLBACK_MESSAGE });
    }
  };
}
