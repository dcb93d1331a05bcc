// The profile sheet's texts, worked out from its model.

export const has = (value) => value !== undefined && value !== null;

// A figure, or what stands in for it while loading and after.
export const figure = (value, status) => (has(value) ? value : status === 'loading' ? '…' : '—');

export function short_address(text) {
  return text.length > 12 ? `${text.slice(0, 6)}…${text.slice(-4)}` : text;
}

export function initials(username) {
  const parts = username
    .trim()
    .replace(/^@+/, '')
    .trim()
    .split(/[\s_.-]+/)
    .filter((part) => part !== '');
  if (parts.length === 0) return '';
  const picked = parts.length > 1 ? [...parts[0]][0] + [...parts[1]][0] : [...parts[0]].slice(0, 2).join('');
  return picked.toUpperCase();
}

export function cash_subline({ status, cash = {}, rate }) {
  const parts = [];
  if (has(cash.usd) && has(cash.eth)) parts.push(cash.eth);
  if (has(rate)) parts.push(rate);
  if (parts.length > 0) return parts.join(' · ');
  if (status === 'loading') return 'LOADING…';
  return has(cash.usd) || has(cash.eth) ? 'SETTLES IN ETH' : 'BALANCE UNAVAILABLE';
}

export function portfolio_subline({ status, portfolio = {} }) {
  const parts = [];
  if (has(portfolio.holdings)) parts.push(`${portfolio.holdings} ${portfolio.holdings === 1 ? 'HOLDING' : 'HOLDINGS'}`);
  if (has(portfolio.usd) && has(portfolio.eth)) parts.push(portfolio.eth);
  if (has(portfolio.usd)) parts.push('USD ESTIMATE');
  if (parts.length > 0) return parts.join(' · ');
  return status === 'loading' ? 'LOADING…' : 'PORTFOLIO VALUE UNAVAILABLE';
}

// The note in place of the holding rows.
export function holdings_note({ status, portfolio = {} }) {
  if (status === 'loading') return 'LOADING YOUR HOLDINGS…';
  if (portfolio.holdings === 0) return 'NOTHING HELD YET. RIP A PACK IN THE MARKET.';
  return 'YOUR CARDS AND SEALED PACKS LIVE IN THE MARKET BAG.';
}

// What the error line says, and whether it offers "RETRY" (not for a failed button action).
export function error_line({ status, error }, local_error) {
  if (has(local_error)) return { message: local_error, retry: false };
  const message = status === 'error' ? (has(error) ? error : 'Could not load your wallet.') : error;
  return has(message) ? { message, retry: true } : null;
}
