import { test } from 'node:test';
import assert from 'node:assert/strict';

import { create_contract_approvals, load_wallet_contracts } from '../../../../web/wallet/trade/contracts.js';

const UNVERIFIED = { message: 'Contract approvals could not be verified. Refresh the market and try again.' };
const NOW_MS = 1_800_000_000_000;
const now = () => NOW_MS;
const answer = (fields) => ({ revision: 3, expiresAt: NOW_MS / 1000 + 1, runtimes: [], ...fields });
const answering = (value) => async (command) => {
  assert.equal(command, 'wallet_contracts');
  return typeof value === 'function' ? value() : value;
};

test('load_wallet_contracts refuses an answer it cannot use, by the page clock too', async () => {
  const good = [answer({}), answer({ revision: 1 }), answer({ revision: 2 ** 53 - 1 })];
  for (const contracts of good) assert.equal(await load_wallet_contracts(answering(contracts), now), contracts);
  const bad = [
    ['no answer', null],
    ['an array', [3, NOW_MS / 1000 + 1, []]],
    ['revision 0', answer({ revision: 0 })],
    ['revision past 2^53 - 1', answer({ revision: 2 ** 53 })],
    ['a fractional revision', answer({ revision: 1.5 })],
    ['a revision in text', answer({ revision: '3' })],
    ['expiresAt now', answer({ expiresAt: NOW_MS / 1000 })],
    ['expiresAt in the past', answer({ expiresAt: 1 })],
    ['no expiresAt', answer({ expiresAt: undefined })],
    ['runtimes no array', answer({ runtimes: {} })],
  ];
  for (const [name, contracts] of bad)
    await assert.rejects(load_wallet_contracts(answering(contracts), now), UNVERIFIED, name);
  const refusal = { code: -32602, message: UNVERIFIED.message };
  await assert.rejects(
    load_wallet_contracts(
      answering(() => {
        throw refusal;
      }),
      now,
    ),
    (reason) => reason === refusal,
  );
});

test('refresh_wallet_contracts empties the code-hash cache when the revision changes', async () => {
  let revision = 4;
  const approvals = create_contract_approvals(
    answering(() => answer({ revision })),
    now,
  );
  assert.equal(approvals.contracts_revision_seen, 0);
  assert.equal((await approvals.refresh_wallet_contracts()).revision, 4);
  approvals.code_hash_cache.add('0xaa:0xbb');
  await approvals.refresh_wallet_contracts();
  assert.deepEqual([...approvals.code_hash_cache], ['0xaa:0xbb'], 'same revision');
  revision = 5;
  await approvals.refresh_wallet_contracts();
  assert.equal(approvals.code_hash_cache.size, 0);
  assert.equal(approvals.contracts_revision_seen, 5);
  approvals.code_hash_cache.add('0xaa:0xbb');
  revision = 0;
  await assert.rejects(approvals.refresh_wallet_contracts(), UNVERIFIED);
  assert.equal(approvals.code_hash_cache.size, 1, 'a refused answer changes nothing');
  assert.equal(approvals.contracts_revision_seen, 5);
});
