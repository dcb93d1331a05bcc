import { test } from 'node:test';
import assert from 'node:assert/strict';

import { define_robinhood_chain } from '../../../../web/wallet/base/chain.js';
import * as reviews from '../../../../web/wallet/reviews/transaction_reviews.js';
import { LABEL, TITLE, review_fee } from '../../../../web/wallet/reviews/vocabulary.js';
import { ADDRESS } from '../support.mjs';

const chain = define_robinhood_chain('http://127.0.0.1:1');
const HASH = `0x${'ab'.repeat(32)}`;
const transfer = { to: ADDRESS, value: 10n ** 18n, data: '0x12' };
const record = { hash: HASH, nonce: 7, gas: '0x5208', maxFeePerGas: '0x3b9aca00' };
const sent = { to: ADDRESS, value: 0n, data: '0x', gas: 21_000n, maxFeePerGas: 3n };

// Every builder, the title it gives and the network fee read back from what it built.
test('each review is built with its title and labels and its fee reads back', () => {
  const cases = [
    ['confirm', reviews.confirm_review(chain, ADDRESS, transfer, 21_000n, 7n), TITLE.confirm, 147_000n],
    ['a fee of one wei', reviews.confirm_review(chain, ADDRESS, transfer, 1n, 1n), TITLE.confirm, 1n],
    ['a fee of whole ETH', reviews.confirm_review(chain, ADDRESS, transfer, 2n, 10n ** 18n), TITLE.confirm, 2n * 10n ** 18n],
    ['replace', reviews.replace_review(chain, ADDRESS, transfer, 21_000n, 9n, record), TITLE.replace, 189_000n],
    ['recover', reviews.recover_review(chain, record, true), TITLE.recover, null],
    ['start new', reviews.start_new_review(chain, ADDRESS, record), TITLE.start_new, null],
    ['used nonce', reviews.used_nonce_review(chain, ADDRESS, record), TITLE.used_nonce, null],
    ['retry', reviews.retry_review(chain, ADDRESS, transfer, record), TITLE.retry, 21_000n * 1_000_000_000n],
    ['retry exact', reviews.retry_exact_review(chain, ADDRESS, record, sent), TITLE.retry_exact, 63_000n],
    ['cancel', reviews.cancel_review(chain, ADDRESS, record, sent), TITLE.cancel, 63_000n],
  ];
  const labels = new Set(Object.values(LABEL));
  for (const [name, review, title, fee] of cases) {
    assert.equal(review.title, title, name);
    assert.deepEqual(review.rows.map(({ label }) => labels.has(label)), review.rows.map(() => true), name);
    assert.equal(review_fee(review), fee, name);
  }
});
