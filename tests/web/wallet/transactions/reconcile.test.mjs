import { test } from 'node:test';
import assert from 'node:assert/strict';

import { Reconcile, reconcile_action } from '../../../../web/wallet/transactions/reconcile.js';
import { ADDRESS } from '../support.mjs';

const HASH = `0x${'ab'.repeat(32)}`;
const SAME = `0x${'cd'.repeat(32)}`;
const OTHER = `0x${'ef'.repeat(32)}`;
const BLOCK = `0x${'12'.repeat(32)}`;
const record = { hash: HASH, intent: SAME, nonce: 7, gas: '0x5208', maxFeePerGas: '0x64', maxPriorityFeePerGas: '0x1' };

// What the node answers for the recorded hash.
const pending = { hash: HASH, from: ADDRESS.toLowerCase(), nonce: '0x7', chainId: '0x1237', blockHash: null };
const included = { ...pending, blockHash: BLOCK };

test('the reconciliation of a stored record: each case and its action', () => {
  const { RECOVER, WAIT, START_NEW, UNRESOLVED, USED_NONCE, RETRY, REPLACE } = Reconcile;
  const cases = [
    // [case, intent of the request, node's transaction, count at "latest", action]
    ['same request, pending', SAME, pending, undefined, RECOVER],
    ['same request, included', SAME, included, undefined, RECOVER],
    ['same request in upper case', SAME.toUpperCase().replace('0X', '0x'), included, undefined, RECOVER],
    ['same request, no chain id on the node transaction', SAME, { ...pending, chainId: undefined }, undefined, RECOVER],
    ['another request, pending', OTHER, pending, undefined, WAIT],
    ['another request, no block hash member', OTHER, { ...pending, blockHash: undefined }, undefined, WAIT],
    ['another request, included', OTHER, included, undefined, START_NEW],
    ['node hash in upper case', OTHER, { ...included, hash: HASH.toUpperCase().replace('0X', '0x') }, undefined, START_NEW],
    ['another hash', SAME, { ...pending, hash: OTHER }, undefined, UNRESOLVED],
    ['another sender', SAME, { ...pending, from: `0x${'1'.repeat(40)}` }, undefined, UNRESOLVED],
    ['another nonce', SAME, { ...pending, nonce: '0x8' }, undefined, UNRESOLVED],
    ['a malformed nonce', SAME, { ...pending, nonce: 7 }, undefined, UNRESOLVED],
    ['another chain', SAME, { ...pending, chainId: '0x1' }, undefined, UNRESOLVED],
    ['a malformed block hash', OTHER, { ...pending, blockHash: '0x12' }, undefined, UNRESOLVED],
    ['not an object', SAME, '0x', undefined, UNRESOLVED],
    ['not found, nonce used', SAME, null, 8n, USED_NONCE],
    ['not found, nonce used, another request', OTHER, null, 9n, USED_NONCE],
    ['not found, nonce free, same request', SAME, null, 7n, RETRY],
    ['not found, nonce free, another request', OTHER, null, 7n, REPLACE],
    ['not found, count behind the nonce', OTHER, null, 3n, REPLACE],
  ];
  for (const [name, intent, transaction, count, action] of cases) {
    assert.equal(
      reconcile_action({ record, intent, address: ADDRESS, chain_id: 4663, transaction, count }),
      action,
      name,
    );
  }
});

test('a record that holds its hash and intent in upper case reconciles like one in lower case', () => {
  const upper = { ...record, hash: HASH.toUpperCase().replace('0X', '0x'), intent: SAME.toUpperCase().replace('0X', '0x') };
  const decide = (transaction, intent, count) =>
    reconcile_action({ record: upper, intent, address: ADDRESS, chain_id: 4663, transaction, count });
  assert.equal(decide(pending, SAME), Reconcile.RECOVER);
  assert.equal(decide(null, SAME, 7n), Reconcile.RETRY);
});
