import assert from 'node:assert/strict';
import { test } from 'node:test';

import { load_wallet_contracts } from '../../web/wallet/wallet_contracts.js';

const NOW_MS = 1_700_000_000_000;
const good = { revision: 3, expiresAt: NOW_MS / 1000 + 1, runtimes: [] };

test('load_wallet_contracts keeps only a current record with a usable revision', async () => {
  const cases = [
    [good, true],
    [{ ...good, revision: 2 ** 53 - 1 }, true],
    [{ ...good, revision: 2 ** 53 }, false],
    [{ ...good, revision: 0 }, false],
    [{ ...good, revision: 1.5 }, false],
    [{ ...good, revision: '3' }, false],
    [{ ...good, expiresAt: NOW_MS / 1000 }, false],
    [{ ...good, expiresAt: NOW_MS / 1000 - 1 }, false],
    [{ ...good, runtimes: {} }, false],
    [null, false],
  ];
  for (const [record, kept] of cases) {
    const loaded = load_wallet_contracts(async () => record, () => NOW_MS);
    if (kept) assert.equal(await loaded, record);
    else {
      await assert.rejects(loaded, {
        message: 'Contract approvals could not be verified. Refresh the market and try again.',
      }, JSON.stringify(record));
    }
  }
  // The shell's own refusal passes on unchanged.
  const refusal = { code: -32602, message: 'Contract approvals could not be verified. Refresh the market and try again.' };
  await assert.rejects(load_wallet_contracts(() => Promise.reject(refusal), () => NOW_MS), (error) => error === refusal);
});
