import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as text from '../../../../../web/wallet/ui/profile/text.js';

test('initials and short addresses', () => {
  const names = [
    ['@alice_b', 'AB'],
    ['bob', 'BO'],
    ['x', 'X'],
    ['  @@mary-jane.watson ', 'MJ'],
    ['émile zola', 'ÉZ'],
    ['😀cat', '😀C'],
  ];
  for (const [name, expected] of names) assert.equal(text.initials(name), expected, name);

  const address = '0x52908400098527886E0F7030069857D2E4169EE7';
  assert.equal(text.short_address(address), '0x5290…9EE7');
  assert.equal(text.short_address('0x1234567890'), '0x1234567890');
  assert.equal(text.short_address('0x1234567890a'), '0x1234…890a');
});

test('figures show "…" while loading and "—" after, when absent', () => {
  assert.equal(text.figure('$1.00', 'loading'), '$1.00');
  assert.equal(text.figure(undefined, 'loading'), '…');
  assert.equal(text.figure(undefined, 'ready'), '—');
  assert.equal(text.figure(undefined, 'error'), '—');
});

test('the money sub-lines and the holdings note follow the model', () => {
  const cash = [
    [{ status: 'ready', cash: { usd: '$5.00', eth: '0.001 ETH' }, rate: '$5,000 / ETH' }, '0.001 ETH · $5,000 / ETH'],
    [{ status: 'ready', cash: { eth: '0.001 ETH' } }, 'SETTLES IN ETH'],
    [{ status: 'loading', cash: {} }, 'LOADING…'],
    [{ status: 'ready', cash: {} }, 'BALANCE UNAVAILABLE'],
    [{ status: 'ready', cash: {}, rate: '$5,000 / ETH' }, '$5,000 / ETH'],
  ];
  for (const [model, expected] of cash) assert.equal(text.cash_subline(model), expected);

  const portfolio = [
    [
      { status: 'ready', portfolio: { holdings: 1, usd: '$2.00', eth: '0.0004 ETH' } },
      '1 HOLDING · 0.0004 ETH · USD ESTIMATE',
    ],
    [{ status: 'ready', portfolio: { holdings: 0 } }, '0 HOLDINGS'],
    [{ status: 'ready', portfolio: { eth: '0.0004 ETH' } }, 'PORTFOLIO VALUE UNAVAILABLE'],
    [{ status: 'loading', portfolio: {} }, 'LOADING…'],
  ];
  for (const [model, expected] of portfolio) assert.equal(text.portfolio_subline(model), expected);

  const notes = [
    [{ status: 'loading', portfolio: { holdings: 0 } }, 'LOADING YOUR HOLDINGS…'],
    [{ status: 'ready', portfolio: { holdings: 0 } }, 'NOTHING HELD YET. RIP A PACK IN THE MARKET.'],
    [{ status: 'ready', portfolio: {} }, 'YOUR CARDS AND SEALED PACKS LIVE IN THE MARKET BAG.'],
  ];
  for (const [model, expected] of notes) assert.equal(text.holdings_note(model), expected);
});

test('the error line prefers a failed action, then a failed refresh, then the notices', () => {
  const retry = (message) => ({ message, retry: true });
  const failed = 'That did not work. Try again.';
  const cases = [
    [{ status: 'ready' }, null, null],
    [{ status: 'error' }, null, retry('Could not load your wallet.')],
    [{ status: 'error', error: 'Wallet data unavailable.' }, null, retry('Wallet data unavailable.')],
    [{ status: 'ready', error: 'Cash balance unavailable.' }, null, retry('Cash balance unavailable.')],
    [{ status: 'error', error: 'x' }, failed, { message: failed, retry: false }],
  ];
  for (const [model, local, expected] of cases) assert.deepEqual(text.error_line(model, local), expected);
});
