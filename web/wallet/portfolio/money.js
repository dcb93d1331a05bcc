// Display texts for amounts of ETH and their dollar estimates.
import { formatEther } from 'viem';

const WEI_PER_ETH = 10n ** 18n;
const SMALLEST_SHOWN = 10n ** 12n;
const FRACTION_DIGITS = 6;

// The exact value in ETH, its fraction cut (not rounded) to six digits.
export function format_eth(wei) {
  if (wei > 0n && wei < SMALLEST_SHOWN) return '<0.000001';
  const whole = wei / WEI_PER_ETH;
  const fraction = (wei % WEI_PER_ETH).toString().padStart(18, '0').slice(0, FRACTION_DIGITS).replace(/0+$/, '');
  return fraction === '' ? whole.toString() : `${whole}.${fraction}`;
}

// A price as the exact decimal it was written as: digits / 10^scale.
function decimal_parts(rate) {
  const [, whole, fraction = '', exponent = '0'] = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(rate));
  const scale = fraction.length - Number(exponent);
  const digits = BigInt(whole + fraction);
  return scale < 0 ? [digits * 10n ** BigInt(-scale), 0n] : [digits, BigInt(scale)];
}

// Dollars for an amount of wei at a price per ETH, rounded half up to the cent; undefined when
// either is unknown or the amount is past what any float holds. Worked out in integers: a float
// keeps 17 digits and would show the rest of a large amount as zeros, as if exact.
export function format_usd(wei, rate) {
  if (wei === undefined || wei === null || rate === undefined || rate === null) return undefined;
  if (!Number.isFinite(Number(formatEther(wei)) * rate)) return undefined;
  const [digits, scale] = decimal_parts(rate);
  const per_cent = WEI_PER_ETH * 10n ** scale;
  const cents = (wei * digits * 100n * 2n + per_cent) / (2n * per_cent);
  return `$${(cents / 100n).toLocaleString('en-US')}.${(cents % 100n).toString().padStart(2, '0')}`;
}

// "$3,456.78 / ETH".
export const format_rate = (rate) => `$${rate.toLocaleString('en-US')} / ETH`;
