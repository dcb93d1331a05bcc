import { test } from 'node:test';
import assert from 'node:assert/strict';

import { cancelled_error, page_error } from '../../../web/wallet/base/errors.js';
import { ADDRESS, MARKER_KEY, PHRASE, VAULT_KEY, deferred, memory_shell, page_over, settle, viem } from './support.mjs';

const VAULT = JSON.stringify({ kind: 'mnemonic', value: PHRASE });
const CONNECTED = { [VAULT_KEY]: VAULT, [MARKER_KEY]: '1' };
const DEFAULT_MESSAGE = 'The local wallet could not complete this request.';
const refuse = (reason) => () => {
  throw reason;
};

// A page over the in-memory shell; the screens record what they were asked and answer through
// `screens.open_wallet` / `screens.review_request`, which a test may replace. Its open dialog,
// `screens.cancel_dialog`, ends on the session's epoch change as the dialog runner's does;
// `screens.dialog_hidden` is the promise of the ended dialog's hide.
function make_page({ items = {}, overrides = {} } = {}) {
  const shell = memory_shell({ items, overrides });
  const screens = {
    shown: [],
    open_wallet: async () => ADDRESS,
    review_request: async () => {},
    cancel_dialog: () => {},
    dialog_hidden: Promise.resolve(),
  };
  const { page, session } = page_over(shell, {
    open_wallet: () => screens.open_wallet(),
    review_request: (record) => screens.review_request(record),
    show_screen: (title, subtitle) => screens.shown.push([title, subtitle]),
    cancel_dialog: () => screens.cancel_dialog(),
    dialog_hidden: () => screens.dialog_hidden,
  });
  session.on_epoch_change(() => screens.cancel_dialog());
  return { page, session, shell, screens };
}

async function started(options) {
  const made = make_page(options);
  await made.page.start();
  made.shell.calls.length = 0;
  return made;
}

const request = (id, method, params = [], epoch = 0) => ({ id, epoch, method, params });

// The answer of one request: the wallet_result arguments, after checking wallet_finished came last.
async function answer_of(made, message) {
  await made.page.handle_wallet_message(message);
  const answers = made.shell.calls.filter(
    ({ command }) => command === 'wallet_result' || command === 'wallet_finished',
  );
  assert.deepEqual(answers.at(-1), { command: 'wallet_finished', args: { id: message.id } });
  return answers.at(-2).args;
}

test('start-up: warm contracts load, context, session from marker and vault, then registration', async () => {
  const { page, session, shell } = make_page({ items: CONNECTED });
  shell.context.epoch = 5;
  await page.start();
  assert.deepEqual(
    shell.calls.map(({ command, args }) => [command, args]),
    [
      ['wallet_contracts', {}],
      ['wallet_context', {}],
      ['storage_get', { key: MARKER_KEY }],
      ['storage_get', { key: VAULT_KEY }],
      ['wallet_session', { address: ADDRESS, connected: true }],
      ['wallet_ready', { channel: shell.calls.at(-1).args.channel }],
    ],
  );
  assert.equal(JSON.stringify(shell.calls.at(-1).args), '{"channel":"__CHANNEL__:1"}');
  assert.equal(session.current_epoch, 5);
  assert.equal(session.current_account.address, ADDRESS);
});

test('start-up ignores the contracts load, whether it fails or never answers', async () => {
  for (const wallet_contracts of [refuse({ code: -32602, message: 'x' }), () => new Promise(() => {})]) {
    const { page, shell, screens } = make_page({ overrides: { wallet_contracts } });
    await page.start();
    assert.equal(shell.named('wallet_ready').length, 1);
    assert.deepEqual(screens.shown, []);
  }
});

test('start-up without a connected wallet reports no account', async () => {
  const cases = [
    ['marker "1" without a vault', { [MARKER_KEY]: '1' }, 1],
    ['a vault with marker "0"', { [VAULT_KEY]: VAULT, [MARKER_KEY]: '0' }, 0],
    ['nothing stored', {}, 0],
  ];
  for (const [name, items, vault_reads] of cases) {
    const { page, session, shell } = make_page({ items });
    await page.start();
    assert.deepEqual(
      shell.named('wallet_session').map(({ args }) => args),
      [{ address: null, connected: false }],
      name,
    );
    assert.equal(shell.named('storage_get').filter(({ args }) => args.key === VAULT_KEY).length, vault_reads, name);
    assert.equal(shell.named('wallet_ready').length, 1, name);
    assert.equal(session.wallet_connected, false, name);
  }
});

test('any failed start-up step shows "Wallet unavailable", makes the page visible and never registers', async () => {
  const refusal = refuse({
    code: -32602,
    message: 'Wallet storage could not be read. Unlock your system credential store.',
  });
  const cases = [
    ['wallet_context fails', {}, { wallet_context: refusal }],
    ['the marker cannot be read', {}, { storage_get: refusal }],
    ['marker "1" and a damaged vault', { [VAULT_KEY]: 'damaged', [MARKER_KEY]: '1' }, {}],
    ['wallet_session fails', {}, { wallet_session: refusal }],
    ['wallet_ready fails', {}, { wallet_ready: refusal }],
    ['wallet_visible fails as well', {}, { wallet_context: refusal, wallet_visible: refusal }],
  ];
  for (const [name, items, overrides] of cases) {
    const { page, shell, screens } = make_page({ items, overrides });
    await page.start();
    await settle();
    assert.deepEqual(
      screens.shown,
      [['Wallet unavailable', 'Unlock your system credential store, then reopen quillmarket.']],
      name,
    );
    assert.deepEqual(
      shell.named('wallet_visible').map(({ args }) => args),
      [{ visible: true }],
      name,
    );
    const registered = shell.named('wallet_ready').length;
    assert.equal(registered, name === 'wallet_ready fails' ? 1 : 0, name);
  }
});

test('a cancel message adopts its epoch and ends the open dialog; nothing is answered', async () => {
  const made = await started();
  await made.page.handle_wallet_message({ id: 0, epoch: 3, method: 'cancel', params: [] });
  assert.equal(made.session.current_epoch, 3);
  assert.deepEqual(made.shell.calls, []);
  let cancelled = 0;
  made.screens.cancel_dialog = () => (cancelled += 1);
  await made.page.handle_wallet_message({ id: 0, epoch: 4, method: 'cancel', params: [] });
  assert.equal(cancelled, 1);
  assert.deepEqual(made.shell.calls, []);
});

test('a request of an older epoch or from an inactive market is cancelled', async () => {
  const made = await started({ items: CONNECTED });
  let cancelled = 0;
  made.screens.cancel_dialog = () => (cancelled += 1);
  made.shell.context.epoch = 2;
  const stale = await answer_of(made, request(7, 'eth_accounts', [], 1));
  assert.deepEqual(stale, {
    id: 7,
    epoch: 1,
    result: null,
    failure: { code: 4001, message: 'Wallet request cancelled.' },
  });
  assert.equal(cancelled, 1);
  assert.equal(made.session.current_epoch, 2);
  made.shell.context.active = false;
  for (const method of ['eth_accounts', 'quill_openWallet', 'quill_disconnect']) {
    const answer = await answer_of(made, request(8, method, [], 2));
    assert.deepEqual(answer.failure, { code: 4001, message: 'Wallet request cancelled.' }, method);
  }
  assert.equal(made.shell.store.get(MARKER_KEY), '1');
  assert.equal(made.session.wallet_connected, true);
});

test('requests arrive through the registered channel and are answered, then finished', async () => {
  const { page, shell } = make_page({ items: CONNECTED });
  await page.start();
  shell.deliver(request(1, 'eth_accounts'));
  for (let turn = 0; turn < 10_000 && shell.named('wallet_finished').length === 0; turn += 1) await settle();
  assert.deepEqual(
    shell.named('wallet_result').map(({ args }) => args),
    [{ id: 1, epoch: 0, result: [ADDRESS], failure: null }],
  );
  assert.deepEqual(
    shell.named('wallet_finished').map(({ args }) => args),
    [{ id: 1 }],
  );
});

test('quill_openWallet answers what the home dialog gives; an absent result is null', async () => {
  const made = await started();
  assert.equal((await answer_of(made, request(1, 'quill_openWallet'))).result, ADDRESS);
  made.screens.open_wallet = async () => undefined;
  assert.equal((await answer_of(made, request(2, 'quill_openWallet'))).result, null);
  made.screens.open_wallet = async () => {
    throw cancelled_error();
  };
  assert.deepEqual((await answer_of(made, request(3, 'quill_openWallet'))).failure, {
    code: 4001,
    message: 'Wallet request cancelled.',
  });
});

test('quill_disconnect forgets the session, writes marker "0" and reports it', async () => {
  const made = await started({ items: CONNECTED });
  const answer = await answer_of(made, request(1, 'quill_disconnect'));
  assert.deepEqual(answer, { id: 1, epoch: 0, result: null, failure: null });
  assert.equal(made.shell.store.get(MARKER_KEY), '0');
  assert.deepEqual(
    made.shell.named('wallet_session').map(({ args }) => args),
    [{ address: null, connected: false }],
  );
  assert.deepEqual((await answer_of(made, request(2, 'eth_accounts'))).result, []);
});

test('a disconnect whose marker cannot be written changes nothing and is reported as failed', async () => {
  const locked = { code: -32000, message: 'The credential store is locked.' };
  const made = await started({ items: CONNECTED, overrides: { storage_set: refuse(locked) } });
  const answer = await answer_of(made, request(1, 'quill_disconnect'));
  assert.deepEqual(answer.failure, { code: -32000, message: DEFAULT_MESSAGE });
  assert.equal(made.shell.store.get(MARKER_KEY), '1');
  assert.deepEqual(made.shell.named('wallet_session'), []);
  assert.deepEqual((await answer_of(made, request(2, 'eth_accounts'))).result, [ADDRESS]);
});

test('personal_sign goes through the approval dialog and its signature verifies', async () => {
  const made = await started({ items: CONNECTED });
  const records = [];
  made.screens.review_request = async (record) => records.push(record);
  const message = viem.stringToHex('hello');
  const { result } = await answer_of(made, request(1, 'personal_sign', [message, ADDRESS]));
  assert.equal(await viem.verifyMessage({ address: ADDRESS, message: { raw: message }, signature: result }), true);
  assert.equal(records[0].title, 'SIGN MESSAGE');
  made.screens.review_request = async () => {
    throw cancelled_error();
  };
  const rejected = await answer_of(made, request(2, 'personal_sign', [message, ADDRESS]));
  assert.deepEqual(rejected.failure, { code: 4001, message: 'Wallet request cancelled.' });
});

test('an answer, approved or not, goes out only once the ended dialog is off the screen', async () => {
  for (const answer of [async () => {}, refuse(cancelled_error())]) {
    const made = await started({ items: CONNECTED });
    const hidden = deferred();
    made.screens.dialog_hidden = hidden.promise;
    made.screens.review_request = answer;
    const answered = made.page.handle_wallet_message(request(1, 'personal_sign', ['0x00', ADDRESS]));
    await settle();
    assert.deepEqual(made.shell.named('wallet_result'), []);
    hidden.resolve();
    await answered;
    assert.equal(made.shell.named('wallet_result').length, 1);
  }
});

test('requests run as tasks of their own: an account read is answered while a review is open', async () => {
  const made = await started({ items: CONNECTED });
  const review = deferred();
  made.screens.review_request = () => review.promise;
  const signing = made.page.handle_wallet_message(request(1, 'personal_sign', ['0x00', ADDRESS]));
  const accounts = await answer_of(made, request(2, 'eth_accounts'));
  assert.deepEqual(accounts.result, [ADDRESS]);
  const busy = await answer_of(made, request(3, 'personal_sign', ['0x00', ADDRESS]));
  assert.deepEqual(busy.failure, { code: -32002, message: 'Finish the current wallet request first.' });
  review.resolve();
  await signing;
  assert.match(made.shell.named('wallet_result').find(({ args }) => args.id === 1).args.result, /^0x/);
});

test('eth_sendTransaction is answered by the provider: 4100 without an account, else its own checks', async () => {
  const locked = await started();
  const transaction = { from: ADDRESS, to: ADDRESS, value: '0x1' };
  assert.deepEqual((await answer_of(locked, request(1, 'eth_sendTransaction', [transaction]))).failure, {
    code: 4100,
    message: 'Log in to your wallet first.',
  });
  const unlocked = await started({ items: CONNECTED });
  const with_nonce = { ...transaction, nonce: '0x0' };
  assert.deepEqual((await answer_of(unlocked, request(1, 'eth_sendTransaction', [with_nonce]))).failure, {
    code: -32000,
    message: 'Unsupported transaction fields.',
  });
});

test('failures: page errors keep their message, command errors only their code', async () => {
  const storage_refusal = { code: -32602, message: 'Wallet could not be saved in the system credential store.' };
  const cases = [
    ['a page error without a code', page_error('Invalid hex data.'), { code: -32000, message: 'Invalid hex data.' }],
    [
      'a library error with a code',
      Object.assign(new Error('execution reverted'), { code: 3 }),
      { code: 3, message: 'execution reverted' },
    ],
    ['a command rejection', storage_refusal, { code: -32602, message: DEFAULT_MESSAGE }],
    [
      'a rejection without a code',
      'Command wallet_visible not allowed by ACL',
      { code: -32000, message: DEFAULT_MESSAGE },
    ],
    ['a code the shell cannot read', page_error('odd', 2 ** 31), { code: -32000, message: 'odd' }],
    ['a fractional code', page_error('odd', 4001.5), { code: -32000, message: 'odd' }],
  ];
  for (const [name, reason, failure] of cases) {
    const made = await started();
    made.screens.open_wallet = async () => {
      throw reason;
    };
    assert.deepEqual((await answer_of(made, request(1, 'quill_openWallet'))).failure, failure, name);
  }
  const made = await started({ items: CONNECTED, overrides: { storage_set: refuse(storage_refusal) } });
  assert.deepEqual((await answer_of(made, request(1, 'quill_disconnect'))).failure, {
    code: -32602,
    message: DEFAULT_MESSAGE,
  });
});

test('a result that cannot be sent is answered as a failure of that command', async () => {
  let results = 0;
  const made = await started({
    overrides: {
      wallet_result: ({ failure }) => {
        results += 1;
        if (failure === null) throw { code: -32602, message: 'too large' };
        return null;
      },
    },
  });
  const answer = await answer_of(made, request(1, 'quill_openWallet'));
  assert.deepEqual(answer.failure, { code: -32602, message: DEFAULT_MESSAGE });
  assert.equal(results, 2);
});

test('when answering or finishing fails, the open dialog is cancelled and wallet_finished still comes', async () => {
  for (const failing of [['wallet_result'], ['wallet_finished'], ['wallet_result', 'wallet_finished']]) {
    const overrides = Object.fromEntries(failing.map((command) => [command, refuse('no channel')]));
    const made = await started({ overrides });
    let cancelled = 0;
    made.screens.cancel_dialog = () => (cancelled += 1);
    await made.page.handle_wallet_message(request(1, 'quill_openWallet'));
    assert.equal(made.shell.calls.at(-1).command, 'wallet_finished', failing.join());
    assert.equal(cancelled, failing.length, failing.join());
  }
});

test('a cancel while a request loads ends it unreviewed, also when a context read answered before it comes after', async () => {
  const transaction = { from: ADDRESS, to: `0x${'ab'.repeat(20)}`, value: '0x1' };
  const typed = { types: { Mail: [{ name: 'body', type: 'string' }] }, primaryType: 'Mail', domain: {}, message: { body: 'hi' } };
  // [method, params, the command held, which of its calls]
  const rows = [
    ['eth_sendTransaction', [transaction], 'wallet_contracts', 0],
    ['eth_sendTransaction', [transaction], 'wallet_context', 0],
    ['personal_sign', ['0x00', ADDRESS], 'wallet_context', 0],
    ['personal_sign', ['0x00', ADDRESS], 'wallet_context', 1],
    ['eth_signTypedData_v4', [ADDRESS, typed], 'wallet_context', 1],
    ['eth_requestAccounts', [], 'wallet_context', 0],
    ['quill_openWallet', [], 'wallet_context', 0],
  ];
  for (const [method, params, held, call] of rows) {
    const name = `${method} held at ${held} #${call}`;
    const hold = deferred();
    // Counted from the request on; the held call answers as the shell did before the cancel.
    let calls = -Infinity;
    const made = await started({
      items: CONNECTED,
      overrides: {
        [held]: async (args) => {
          const answer = memory_shell().commands[held](args);
          if (calls++ === call) await hold.promise;
          return answer;
        },
      },
    });
    calls = 0;
    const shown = [];
    made.screens.review_request = async (record) => shown.push(record.title);
    made.screens.open_wallet = async () => shown.push('home') && ADDRESS;
    const answer = answer_of(made, request(1, method, params, 0));
    for (let turn = 0; turn < 10_000 && calls <= call; turn += 1) await settle();
    made.shell.context.epoch = 1;
    await made.page.handle_wallet_message({ id: 0, epoch: 1, method: 'cancel', params: [] });
    hold.resolve();
    assert.equal((await answer).failure?.code, 4001, name);
    assert.deepEqual(shown, [], name);
    assert.equal(made.session.current_epoch, 1, name);
  }
});
