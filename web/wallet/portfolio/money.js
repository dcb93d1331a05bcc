// Display texts for amounts of ETH and their dollar estimates.
import { formatEther } from 'viem';

const WEI_PER_ETH = 10n ** 18n;
const SMALLEST_SHOWN = 10n ** 12n;
const FRACTION_DIGITS = 6;

const usd_format = new Intl.NumberFormat('en-US', {
  style: 'currency',
  currency: 'USD',
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

// The exact value in ETH, its fraction cut (not rounded) to six digits.
export function format_eth(wei) {
  if (wei > 0n && wei < SMALLEST_SHOWN) return '<0.000001';
  const whole = wei / WEI_PER_ETH;
  const fraction = (wei % WEI_PER_ETH).toString().padStart(18, '0').slice(0, FRACTION_DIGITS).replace(/0+$/, '');
  return fraction === '' ? whole.toString() : `${whole}.${fraction}`;
}

// Dollars for an amount of wei at a price per ETH; undefined when either is unknown.
export function format_usd(wei, rate) {
  if (wei === undefined || wei === null || rate === undefined || rate === null) return undefined;
  const dollars = Number(formatEther(wei)) * rate;
  return Number.isFinite(dollars) ? usd_format.format(dollars) : undefined;
}

// "$3,456.78 / ETH".
export const format_rate = (rate) => `$${rate.toLocaleString('en-US')} / ETH`;
