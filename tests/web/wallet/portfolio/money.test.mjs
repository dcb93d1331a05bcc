import assert from 'node:assert/strict';
import { test } from 'node:test';

import { format_eth, format_rate, format_usd } from '../../../../web/wallet/portfolio/money.js';

const ETH = 10n ** 18n;

test('format_eth cuts the fraction to six digits and marks dust', () => {
  const cases = [
    [0n, '0'],
    [5n * 10n ** 11n, '<0.000001'],
    [1n, '<0.000001'],
    [10n ** 12n, '0.000001'],
    [1_234_567_890_000_000_000n, '1.234567'],
    [1_999_999_999_999_999_999n, '1.999999'],
    [25n * 10n ** 17n, '2.5'],
    [3n * ETH, '3'],
    [3n * ETH + 10n ** 11n, '3'],
    [1_000_000n * ETH + 10n ** 13n, '1000000.00001'],
  ];
  for (const [wei, expected] of cases) assert.equal(format_eth(wei), expected, String(wei));
});

test('format_usd gives exact en-US dollars, or nothing without a value, a rate or a finite product', () => {
  const cases = [
    [ETH, 3456.78, '$3,456.78'],
    [25n * 10n ** 17n, 2000, '$5,000.00'],
    [12_345n * 10n ** 14n, 1, '$1.23'],
    [12_355n * 10n ** 14n, 1, '$1.24'],
    [0n, 3000, '$0.00'],
    [1_000_000n * ETH, 3000.5, '$3,000,500,000.00'],
    // Every digit of a large amount, not a float's seventeen and zeros.
    [2n ** 256n - 1n, 2000, '$231,584,178,474,632,390,847,141,970,017,375,815,706,539,969,331,281,128,078,915,168.02'],
    [10n ** 78n - 1n, 3456.78, '$3,456,780,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000.00'],
    [ETH, 1e21, '$1,000,000,000,000,000,000,000.00'],
    [10n ** 25n, 1.5e-7, '$1.50'],
    [undefined, 3000, undefined],
    [ETH, undefined, undefined],
    [10n ** 400n, 3000, undefined],
  ];
  for (const [wei, rate, expected] of cases) assert.equal(format_usd(wei, rate), expected, `${wei} at ${rate}`);
  assert.equal(format_rate(3456.78), '$3,456.78 / ETH');
});
