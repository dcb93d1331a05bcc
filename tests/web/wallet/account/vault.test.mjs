import { test } from 'node:test';
import assert from 'node:assert/strict';

import { create_op_queue } from '../../../../web/wallet/base/queue.js';
import { account_from_secret, create_vault, parse_wallet_secret } from '../../../../web/wallet/account/vault.js';
import {
  ADDRESS,
  MARKER_KEY,
  PHRASE,
  PRIVATE_KEY,
  VAULT_KEY,
  bip39,
  deferred,
  memory_shell,
  settle,
  viem_accounts,
} from '../support.mjs';

const INVALID = 'Enter a valid recovery phrase or private key.';
const DAMAGED = 'Wallet storage could not be read. Restore from your backup.';
const EXISTS = 'A wallet already exists. Back it up and remove it before importing another.';
const HEX = PRIVATE_KEY.slice(2);
const CURVE_ORDER = 'fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141';
const words = PHRASE.split(' ');

test('typed secrets are normalised or refused', () => {
  const mnemonic = (value) => ({ kind: 'mnemonic', value });
  const key = (value) => ({ kind: 'privateKey', value });
  const cases = [
    [
      'capitals, doubled blanks, a trailing line break',
      ` Test  TEST test test test test test test test test test Junk\n`,
      mnemonic(PHRASE),
    ],
    [
      'tabs, no-break and ideographic spaces',
      `\t${words.slice(0, 6).join('\u00a0')}\u3000${words.slice(6).join('\r\n')}`,
      mnemonic(PHRASE),
    ],
    ['64 hex digits without 0x', HEX, key(PRIVATE_KEY)],
    ['64 hex digits with 0x', `0x${HEX}`, key(PRIVATE_KEY)],
    ['0X and capital digits', `0X${HEX.toUpperCase()}`, key(PRIVATE_KEY)],
    ['11 words', words.slice(0, 11).join(' '), INVALID],
    ['13 words', `${PHRASE} test`, INVALID],
    ['a word outside the list', words.slice(0, 11).concat('junko').join(' '), INVALID],
    ['a wrong checksum', Array(12).fill('abandon').join(' '), INVALID],
    ['63 hex digits', HEX.slice(1), INVALID],
    ['65 hex digits', `${HEX}0`, INVALID],
    ['hex with a blank inside', `${HEX.slice(0, 32)} ${HEX.slice(32)}`, INVALID],
    ['empty text', '   ', INVALID],
  ];
  for (const [name, text, expected] of cases) {
    if (typeof expected === 'string') assert.throws(() => parse_wallet_secret(text), { message: expected }, name);
    else assert.deepEqual(parse_wallet_secret(text), expected, name);
  }
});

test('64 hex digits that are no private key are refused by the curve', () => {
  for (const digits of ['0'.repeat(64), CURVE_ORDER]) {
    assert.throws(
      () => parse_wallet_secret(digits),
      (error) => error instanceof Error && error.message !== INVALID,
    );
  }
});

test('a phrase and its first account key derive the same checksummed address', async () => {
  assert.equal((await account_from_secret(parse_wallet_secret(PHRASE))).address, ADDRESS);
  assert.equal((await account_from_secret(parse_wallet_secret(PRIVATE_KEY))).address, ADDRESS);
});

test('a phrase of every length gives the account viem derives from it', async () => {
  const { mnemonicToAccount } = viem_accounts;
  for (const bytes of [16, 20, 24, 28, 32]) {
    const entropy = Uint8Array.from({ length: bytes }, (_, i) => (i * 37 + bytes) % 256);
    const phrase = bip39.entropyToMnemonic(entropy, viem_accounts.english);
    const expected = mnemonicToAccount(phrase).address;
    assert.equal((await account_from_secret(parse_wallet_secret(phrase))).address, expected, `${bytes * 3 / 4} words`);
  }
});

test('the loaded secret\'s account is derived once; a lock, a removal or another secret drops it', async () => {
  const phrase = JSON.stringify({ kind: 'mnemonic', value: PHRASE });
  const key = JSON.stringify({ kind: 'privateKey', value: PRIVATE_KEY });
  const cases = [
    ['a lock', (vault) => vault.forget_account()],
    ['a removal and the same phrase imported again', async (vault) => {
      await vault.remove_wallet();
      await vault.store_wallet_secret({ kind: 'mnemonic', value: PHRASE });
    }],
    ['the key of the same address stored instead', (vault, shell) => shell.store.set(VAULT_KEY, key)],
    ['a read that finds no wallet, then the same one again', async (vault, shell) => {
      shell.store.delete(VAULT_KEY);
      assert.equal(await vault.load_vault(), null);
      shell.store.set(VAULT_KEY, phrase);
    }],
    ['a damaged record read, then the sound one again', async (vault, shell) => {
      shell.store.set(VAULT_KEY, '{}');
      await assert.rejects(vault.load_vault(), { message: DAMAGED });
      shell.store.set(VAULT_KEY, phrase);
    }],
  ];
  for (const [name, change] of cases) {
    const shell = memory_shell({ items: { [VAULT_KEY]: phrase } });
    const vault = create_vault(shell.invoke);
    const loaded = async () => vault.account_of(await vault.load_vault());
    const first = await loaded();
    assert.equal(await loaded(), first, name);
    assert.equal(await vault.account_of({ kind: 'mnemonic', value: PHRASE }), first, name);
    await change(vault, shell);
    const after = await loaded();
    assert.notEqual(after, first, name);
    assert.equal(after.address, ADDRESS, name);
    assert.equal(await loaded(), after, name);
  }
});

test('load_vault gives null without a record and the normalised secret of a sound one', async () => {
  assert.equal(await create_vault(memory_shell().invoke).load_vault(), null);
  const record = JSON.stringify({ kind: 'mnemonic', value: PHRASE.toUpperCase(), note: 'kept' });
  const shell = memory_shell({ items: { [VAULT_KEY]: record } });
  const secret = await create_vault(shell.invoke).load_vault();
  assert.deepEqual(secret, { kind: 'mnemonic', value: PHRASE });
  assert.equal((await account_from_secret(secret)).address, ADDRESS);
  assert.equal(shell.store.get(VAULT_KEY), record);
});

test('load_vault refuses every damaged record', async () => {
  const records = [
    'not json',
    '"text"',
    'null',
    '[]',
    '7',
    '{"kind":"mnemonic"}',
    '{"kind":"mnemonic","value":7}',
    JSON.stringify({ value: PHRASE }),
    JSON.stringify({ kind: 'privateKey', value: PHRASE }),
    JSON.stringify({ kind: 'mnemonic', value: PRIVATE_KEY }),
    JSON.stringify({ kind: 'mnemonic', value: 'not a phrase' }),
    JSON.stringify({ kind: 'privateKey', value: `0x${'0'.repeat(64)}` }),
  ];
  for (const record of records) {
    const vault = create_vault(memory_shell({ items: { [VAULT_KEY]: record } }).invoke);
    await assert.rejects(vault.load_vault(), { message: DAMAGED }, record);
  }
});

test('a failed storage command is passed on unchanged', async () => {
  const refusal = { code: -32602, message: 'Wallet storage could not be read. Unlock your system credential store.' };
  const shell = memory_shell({
    overrides: {
      storage_get: () => {
        throw refusal;
      },
    },
  });
  const vault = create_vault(shell.invoke);
  await assert.rejects(vault.load_vault(), (reason) => reason === refusal);
  await assert.rejects(vault.read_active_marker(), (reason) => reason === refusal);
});

test('store_wallet_secret writes the normalised record once and never overwrites', async () => {
  const shell = memory_shell();
  const vault = create_vault(shell.invoke);
  await vault.store_wallet_secret({ kind: 'mnemonic', value: ` ${PHRASE.toUpperCase()}\n` });
  assert.equal(shell.store.get(VAULT_KEY), `{"kind":"mnemonic","value":"${PHRASE}"}`);
  await assert.rejects(vault.store_wallet_secret({ kind: 'privateKey', value: PRIVATE_KEY }), { message: EXISTS });
  assert.equal(shell.store.get(VAULT_KEY), `{"kind":"mnemonic","value":"${PHRASE}"}`);
  await assert.rejects(vault.store_wallet_secret({ kind: 'mnemonic', value: 'no phrase' }), { message: INVALID });
});

test('two stores started together: the second sees the first and is refused by the page', async () => {
  const shell = memory_shell();
  const vault = create_vault(shell.invoke);
  const outcomes = await Promise.allSettled([
    vault.store_wallet_secret({ kind: 'mnemonic', value: PHRASE }),
    vault.store_wallet_secret({ kind: 'privateKey', value: PRIVATE_KEY }),
  ]);
  assert.equal(outcomes[0].status, 'fulfilled');
  assert.equal(outcomes[1].reason.message, EXISTS);
  assert.equal(shell.named('storage_set').length, 1);
});

test('a damaged vault keeps store_wallet_secret failing until it is removed', async () => {
  const shell = memory_shell({ items: { [VAULT_KEY]: 'damaged' } });
  const vault = create_vault(shell.invoke);
  for (let attempt = 0; attempt < 2; attempt += 1) {
    await assert.rejects(vault.store_wallet_secret({ kind: 'mnemonic', value: PHRASE }), { message: DAMAGED });
  }
  assert.equal(shell.store.get(VAULT_KEY), 'damaged');
  await vault.remove_wallet();
  await vault.store_wallet_secret({ kind: 'mnemonic', value: PHRASE });
});

// BIP-39 test vector: 16 bytes of 0x7f.
const VECTOR_PHRASE = 'legal winner thank year wave sausage worth useful legal winner thank yellow';

test('create_wallet_secret stores the phrase of 128 random bits and wipes them', async () => {
  const entropy = new Uint8Array(16).fill(0x7f);
  const shell = memory_shell();
  const vault = create_vault(shell.invoke, { random_bytes: (count) => (assert.equal(count, 16), entropy) });
  const secret = await vault.create_wallet_secret();
  assert.deepEqual(secret, { kind: 'mnemonic', value: VECTOR_PHRASE });
  assert.equal(shell.store.get(VAULT_KEY), JSON.stringify(secret));
  assert.deepEqual([...entropy], Array(16).fill(0));
});

test('create_wallet_secret over an existing wallet fails and still wipes the entropy', async () => {
  const entropy = new Uint8Array(16).fill(0x7f);
  const record = JSON.stringify({ kind: 'privateKey', value: PRIVATE_KEY });
  const shell = memory_shell({ items: { [VAULT_KEY]: record } });
  const vault = create_vault(shell.invoke, { random_bytes: () => entropy });
  await assert.rejects(vault.create_wallet_secret(), { message: EXISTS });
  assert.deepEqual([...entropy], Array(16).fill(0));
  assert.equal(shell.store.get(VAULT_KEY), record);
});

test('create_wallet_secret draws from the cryptographic source by default', async () => {
  const vault = create_vault(memory_shell().invoke);
  const first = await vault.create_wallet_secret();
  assert.equal(first.value.split(' ').length, 12);
  assert.deepEqual(parse_wallet_secret(first.value), first);
});

test('only a marker of exactly "1" reads as connected', async () => {
  for (const [stored, connected] of [
    ['1', true],
    ['0', false],
    ['1 ', false],
    ['true', false],
    [undefined, false],
  ]) {
    const items = stored === undefined ? {} : { [MARKER_KEY]: stored };
    assert.equal(await create_vault(memory_shell({ items }).invoke).read_active_marker(), connected, String(stored));
  }
  const shell = memory_shell();
  const vault = create_vault(shell.invoke);
  await vault.write_active_marker(true);
  assert.equal(shell.store.get(MARKER_KEY), '1');
  await vault.write_active_marker(false);
  assert.equal(shell.store.get(MARKER_KEY), '0');
});

test('remove_wallet writes "0" before deleting the vault and leaves recovery records', async () => {
  const recovery = `quillmarket.broadcast.v1.4663.${ADDRESS.slice(2).toLowerCase()}`;
  const shell = memory_shell({ items: { [VAULT_KEY]: '{}', [MARKER_KEY]: '1', [recovery]: '{}' } });
  await create_vault(shell.invoke).remove_wallet();
  assert.deepEqual(
    shell.calls.map(({ command, args }) => [command, args]),
    [
      ['storage_set', { key: MARKER_KEY, value: '0' }],
      ['storage_delete', { key: VAULT_KEY }],
    ],
  );
  assert.deepEqual([...shell.store.keys()].sort(), [MARKER_KEY, recovery].sort());
});

test('remove_wallet keeps the vault when the marker cannot be written', async () => {
  const refusal = { code: -32602, message: 'Wallet could not be saved in the system credential store.' };
  const shell = memory_shell({
    items: { [VAULT_KEY]: '{}', [MARKER_KEY]: '1' },
    overrides: {
      storage_set: () => {
        throw refusal;
      },
    },
  });
  await assert.rejects(create_vault(shell.invoke).remove_wallet(), (reason) => reason === refusal);
  assert.equal(shell.store.get(VAULT_KEY), '{}');
  assert.equal(shell.named('storage_delete').length, 0);
});

test('the queue runs operations in turn and a failure never stops it', async () => {
  const enqueue = create_op_queue();
  const first = deferred();
  const started = [];
  const failing = enqueue(() => (started.push('first'), first.promise));
  const next = enqueue(async () => (started.push('second'), 'second done'));
  await settle();
  assert.deepEqual(started, ['first']);
  first.reject(new Error('first failed'));
  await assert.rejects(failing, { message: 'first failed' });
  assert.equal(await next, 'second done');
  assert.deepEqual(started, ['first', 'second']);
});
