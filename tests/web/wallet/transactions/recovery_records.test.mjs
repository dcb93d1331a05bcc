import { test } from 'node:test';
import assert from 'node:assert/strict';

import { recovery_record_key, check_recovery_record, create_recovery_records } from '../../../../web/wallet/transactions/recovery_records.js';
import { ADDRESS, deferred, memory_shell } from '../support.mjs';

const HASH = `0x${'ab'.repeat(32)}`;
const INTENT = `0x${'cd'.repeat(32)}`;
const KEY = `quillmarket.broadcast.v1.4663.${ADDRESS.toLowerCase()}`;
const UNREADABLE =
  'Pending transaction storage could not be read. Do not resubmit until the previous transaction is reconciled.';

const record = (changes = {}) => ({
  hash: HASH,
  intent: INTENT,
  nonce: 5,
  gas: '0x5208',
  maxFeePerGas: '0x64',
  maxPriorityFeePerGas: '0x2',
  transaction: { to: ADDRESS, value: '0x0', data: '0x' },
  ...changes,
});
const with_transaction = (changes) => record({ transaction: { ...record().transaction, ...changes } });

test('check_recovery_record: what passes, what fails and with which message', () => {
  const receipt = 'Invalid broadcast receipt.';
  const recovery = 'Invalid recovery transaction.';
  const cases = [
    ['a record the page writes', record(), null],
    ['an upper-case hash, kept as it is', record({ hash: `0x${'AB'.repeat(32)}` }), null],
    ['nonce 0', record({ nonce: 0 }), null],
    ['no transaction (an older record)', (({ transaction, ...rest }) => rest)(record()), null],
    ['priority fee equal to the fee cap', record({ maxPriorityFeePerGas: '0x64' }), null],
    ['data of 65,538 characters', with_transaction({ data: `0x${'00'.repeat(32_768)}` }), null],
    ['an array', [], receipt],
    ['null', null, receipt],
    ['nonce "5"', record({ nonce: '5' }), receipt],
    ['nonce 1.5', record({ nonce: 1.5 }), receipt],
    ['nonce -1', record({ nonce: -1 }), receipt],
    ['nonce 2^53', record({ nonce: 2 ** 53 }), receipt],
    ['a hash of 62 hex digits', record({ hash: `0x${'ab'.repeat(31)}` }), receipt],
    ['a hash of 63 hex digits', record({ hash: `0x${'a'.repeat(63)}` }), 'Invalid hex data.'],
    ['an intent of 62 hex digits', record({ intent: `0x${'cd'.repeat(31)}` }), receipt],
    ['gas "0x0"', record({ gas: '0x0' }), receipt],
    ['gas without "0x"', record({ gas: '5208' }), 'Invalid transaction quantity.'],
    ['a fee cap of 2^256', record({ maxFeePerGas: `0x1${'0'.repeat(64)}` }), 'Transaction quantity is too large.'],
    ['priority fee one wei above the fee cap', record({ maxPriorityFeePerGas: '0x65' }), receipt],
    ['transaction null', record({ transaction: null }), recovery],
    ['transaction a text', record({ transaction: '0x' }), recovery],
    ['data of 65,540 characters', with_transaction({ data: `0x${'00'.repeat(32_769)}` }), recovery],
    ['data of odd length', with_transaction({ data: '0x0' }), 'Invalid hex data.'],
    ['value as a number', with_transaction({ value: 0 }), 'Invalid transaction quantity.'],
    ['to in wrong checksum case', with_transaction({ to: ADDRESS.toUpperCase().replace('0X', '0x') }), 'Invalid wallet address.'],
  ];
  for (const [name, value, failure] of cases) {
    if (failure === null) assert.deepEqual(check_recovery_record(value), value, name);
    else assert.throws(() => check_recovery_record(value), { message: failure }, name);
  }
});

test('check_recovery_record drops extra members, in the record and in its transaction', () => {
  const extra = { ...record(), note: 'x', transaction: { ...record().transaction, gas: '0x1' } };
  const checked = check_recovery_record(extra);
  assert.deepEqual(checked, record());
  assert.deepEqual(Object.keys(checked), ['hash', 'intent', 'nonce', 'gas', 'maxFeePerGas', 'maxPriorityFeePerGas', 'transaction']);
});

test('recovery_record_key: the chain in decimal and the address in lower case', () => {
  assert.equal(recovery_record_key(4663, ADDRESS), KEY);
});

test('records over the storage commands: write, read back, delete; nothing stored reads as null', async () => {
  const shell = memory_shell();
  const records = create_recovery_records((command, args) => shell.invoke(command, args));
  assert.equal(await records.read_recovery_record(4663, ADDRESS), null);
  await records.delete_recovery_record(4663, ADDRESS);
  await records.write_recovery_record(4663, ADDRESS, record());
  assert.equal(shell.store.get(KEY), JSON.stringify(record()));
  assert.equal(shell.store.get(KEY).includes(' '), false);
  assert.deepEqual(await records.read_recovery_record(4663, ADDRESS), record());
  await records.delete_recovery_record(4663, ADDRESS);
  assert.equal(shell.store.has(KEY), false);
  await assert.rejects(records.write_recovery_record(4663, '0x1234', record()), { message: 'Invalid wallet address.' });
});

test('a stored record that is not JSON or fails its check cannot be read, and stays', async () => {
  for (const text of ['{', JSON.stringify(record({ nonce: -1 })), '"text"']) {
    const shell = memory_shell({ items: { [KEY]: text } });
    const records = create_recovery_records((command, args) => shell.invoke(command, args));
    await assert.rejects(records.read_recovery_record(4663, ADDRESS), { message: UNREADABLE }, text);
    assert.equal(shell.store.get(KEY), text);
  }
});

test('a storage refusal passes on unchanged', async () => {
  const refusal = { code: -32602, message: 'Recovery could not be saved.' };
  const shell = memory_shell({
    overrides: {
      storage_set: () => {
        throw refusal;
      },
      storage_get: () => {
        throw { code: -32602, message: 'Pending transaction recovery could not be read.' };
      },
    },
  });
  const records = create_recovery_records((command, args) => shell.invoke(command, args));
  await assert.rejects(records.write_recovery_record(4663, ADDRESS, record()), (error) => error === refusal);
  await assert.rejects(records.read_recovery_record(4663, ADDRESS), {
    code: -32602,
    message: 'Pending transaction recovery could not be read.',
  });
});

test('the acknowledgement deletes only the record of its hash, in any letter case, after the session check', async () => {
  const cases = [
    ['the same hash in upper case', `0x${'AB'.repeat(32)}`, () => {}, false],
    ['another hash', `0x${'ef'.repeat(32)}`, () => {}, true],
    [
      'a failed session check',
      HASH,
      () => {
        throw new Error('session');
      },
      true,
    ],
  ];
  for (const [name, hash, guard, kept] of cases) {
    const shell = memory_shell({ items: { [KEY]: JSON.stringify(record()) } });
    const records = create_recovery_records((command, args) => shell.invoke(command, args));
    await records.acknowledge_broadcast(4663, ADDRESS, hash, guard).catch(() => {});
    assert.equal(shell.store.has(KEY), kept, name);
  }
});

test('the record queue: writes land in order, a failure does not stop it, the acknowledgement sees the current record', async () => {
  const first_write = deferred();
  let writes = 0;
  const shell = memory_shell();
  const set = shell.commands.storage_set;
  shell.commands.storage_set = async (args) => {
    writes += 1;
    if (writes === 1) await first_write.promise;
    if (writes === 2) throw { code: -32602, message: 'Recovery could not be saved.' };
    return set(args);
  };
  const records = create_recovery_records((command, args) => shell.invoke(command, args));
  const first = records.write_recovery_record(4663, ADDRESS, record({ nonce: 1 }));
  const failing = records.write_recovery_record(4663, ADDRESS, record({ nonce: 2 }));
  const third = records.write_recovery_record(4663, ADDRESS, record({ nonce: 3, hash: `0x${'ef'.repeat(32)}` }));
  const acknowledged = records.acknowledge_broadcast(4663, ADDRESS, HASH, () => {});
  first_write.resolve();
  await first;
  await assert.rejects(failing, { message: 'Recovery could not be saved.' });
  await third;
  await acknowledged;
  assert.equal(JSON.parse(shell.store.get(KEY)).nonce, 3);
});
