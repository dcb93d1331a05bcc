import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';

import { wallet_methods } from '../../../web/wallet/base/wallet_methods.js';
import { WalletProvider } from '../../../web/wallet/provider.js';
import { ADDRESS, PHRASE, before_signing, deferred, next_epoch, settle, start_anvil, test_provider, viem } from './support.mjs';

const BUSY = 'Finish the current wallet request first.';
const EXPIRED = { code: 4001, message: 'Wallet session changed or expired. Try again.' };
const SIGN = ['personal_sign', ['0x00', ADDRESS]];
const CANCELLED = { code: 4001, message: 'Wallet request cancelled.' };

// A review the test answers: `opened` resolves once it is shown.
function held_review() {
  const opened = deferred();
  const answer = deferred();
  return {
    opened: opened.promise,
    answer,
    review: (record) => {
      opened.resolve(record);
      return answer.promise;
    },
  };
}

test('construction needs a chain', () => {
  assert.throws(() => new WalletProvider([], {}), { message: 'No wallet chains configured.' });
});

test('with the market inactive every method fails with "Open quillmarket to continue."', async () => {
  const { provider, session, shell } = await test_provider();
  shell.context.active = false;
  await session.connected_account();
  for (const method of [
    'eth_chainId',
    'net_version',
    'eth_accounts',
    'eth_requestAccounts',
    'eth_blockNumber',
    'personal_sign',
    'eth_sign',
  ]) {
    await assert.rejects(
      provider.request(method, []),
      { code: 4001, message: 'Open quillmarket to continue.' },
      method,
    );
  }
});

test('account and chain methods', async () => {
  const { provider, session } = await test_provider();
  assert.equal(await provider.request('eth_chainId', []), '0x1237');
  assert.equal(await provider.request('net_version', []), '4663');
  assert.deepEqual(await provider.request('eth_accounts', []), [ADDRESS]);
  assert.deepEqual(await provider.request('eth_requestAccounts', []), [ADDRESS]);
  await session.disconnect();
  assert.deepEqual(await provider.request('eth_accounts', []), []);
});

test('chain switch: only the configured chain, given as a hex quantity', async () => {
  const { provider } = await test_provider();
  for (const method of ['wallet_switchEthereumChain', 'wallet_addEthereumChain']) {
    assert.equal(await provider.request(method, [{ chainId: '0x1237', rpcUrls: ['https://elsewhere.test'] }]), null);
    const refusals = [
      [[{ chainId: '0x1' }], { code: 4902, message: 'This network is not supported by quillmarket.' }],
      [[{ chainId: 4663 }], { message: 'Invalid transaction quantity.' }],
      [[], { message: 'Invalid chain.' }],
      [['0x1237'], { message: 'Invalid chain.' }],
    ];
    for (const [params, expected] of refusals)
      await assert.rejects(provider.request(method, params), expected, JSON.stringify(params));
  }
  assert.equal(provider.chainId, 4663);
});

test('methods no branch handles fail with 4200; a signing method needs an account', async () => {
  const { provider, session } = await test_provider();
  const methods = ['eth_sign', 'eth_signTransaction'];
  for (const method of methods) {
    await assert.rejects(provider.request(method, [{}]), {
      code: 4200,
      message: `Unsupported wallet method: ${method}`,
    });
  }
  await session.disconnect();
  await assert.rejects(provider.request('eth_sendTransaction', [{}]), {
    code: 4100,
    message: 'Log in to your wallet first.',
  });
  await assert.rejects(provider.request('eth_sign', []), { code: 4200 });
});

test('a second signing request while a review is open fails at once with -32002, a chain switch without a code', async () => {
  const held = held_review();
  const { provider } = await test_provider({ review: held.review });
  const first = provider.request(...SIGN);
  await held.opened;
  await assert.rejects(provider.request(...SIGN), { code: -32002, message: BUSY });
  await assert.rejects(provider.request('eth_signTypedData_v4', []), { code: -32002, message: BUSY });
  await assert.rejects(
    provider.request('wallet_switchEthereumChain', [{ chainId: '0x1237' }]),
    (error) => error.message === BUSY && error.code === undefined,
  );
  assert.deepEqual(await provider.request('eth_accounts', []), [ADDRESS]);
  held.answer.resolve();
  assert.match(await first, /^0x/);
});

test('after any failed signing request the next one is admitted', async () => {
  const { provider, session } = await test_provider();
  await assert.rejects(provider.request('personal_sign', ['bad', ADDRESS]), { message: 'Invalid hex data.' });
  await session.disconnect();
  await assert.rejects(provider.request(...SIGN), { code: 4100 });
  await session.connect({ kind: 'mnemonic', value: PHRASE });
  assert.match(await provider.request(...SIGN), /^0x/);
  assert.equal(provider.signing, false);
});

test('the session guard: 120 s for every method but eth_requestAccounts', async () => {
  let clock = 1_000_000;
  const now = () => clock;
  const slow_review = async () => {
    clock += 120_001;
  };
  const signing = await test_provider({ now, review: slow_review });
  await assert.rejects(signing.provider.request(...SIGN), EXPIRED);

  const at_limit = await test_provider({ now, review: async () => (clock += 120_000) });
  assert.match(await at_limit.provider.request(...SIGN), /^0x/);

  const connecting = await test_provider({ now, connect: async () => ((clock += 1_000_000), ADDRESS) });
  assert.deepEqual(await connecting.provider.request('eth_requestAccounts', []), [ADDRESS]);
  const accounts = await test_provider({ now });
  const read = accounts.shell.commands.wallet_context;
  accounts.shell.commands.wallet_context = () => ((clock += 120_001), read());
  await assert.rejects(accounts.provider.request('eth_accounts', []), EXPIRED);
});

test('a request past its limit before the review is not shown, a changed session after it is not signed', async () => {
  const times = [0, 120_000, 120_001];
  const late = await test_provider({ now: () => times.shift() ?? 120_001 });
  await assert.rejects(late.provider.request(...SIGN), EXPIRED);
  assert.equal(late.reviews.length, 0);

  // The context read after the review finds a new epoch.
  let signed = 0;
  const reviews = [];
  const { provider, session, shell } = await test_provider({
    review: async (record) => {
      reviews.push(record);
      shell.context.epoch += 1;
    },
  });
  before_signing(session, 'signMessage', () => (signed += 1));
  await assert.rejects(provider.request(...SIGN), EXPIRED);
  assert.equal(reviews.length, 1);
  assert.equal(signed, 0);
});

test('a new epoch or an inactive market during the review fails the request at its next guard', async () => {
  const changes = [
    ['a cancel', ({ session }) => next_epoch(session)],
    ['a context of a new epoch', ({ shell }) => (shell.context.epoch += 1)],
    ['an inactive market', ({ shell }) => (shell.context.active = false)],
  ];
  for (const [name, change] of changes) {
    const held = held_review();
    const made = await test_provider({ review: held.review });
    const request = made.provider.request(...SIGN);
    await held.opened;
    change(made);
    held.answer.resolve();
    await assert.rejects(request, EXPIRED, name);
  }
  const connect = deferred();
  const { provider, session } = await test_provider({ connect: () => connect.promise });
  const request = provider.request('eth_requestAccounts', []);
  next_epoch(session);
  connect.resolve(ADDRESS);
  await assert.rejects(request, EXPIRED);
});

test('another account after the review fails with "Wallet session changed. Try again."', async () => {
  const held = held_review();
  const { provider, session } = await test_provider({ review: held.review });
  const request = provider.request(...SIGN);
  await held.opened;
  await session.connect({ kind: 'privateKey', value: `0x${'1'.repeat(64)}` });
  held.answer.resolve();
  await assert.rejects(request, { code: 4001, message: 'Wallet session changed. Try again.' });
});

test('a review callback given to request takes the place of the host review', async () => {
  const { provider, reviews } = await test_provider();
  const seen = [];
  await provider.request(...SIGN, async (record) => seen.push(record.title));
  assert.deepEqual(seen, ['SIGN MESSAGE']);
  assert.equal(reviews.length, 0);
});

// The recovery record read's account step, its context read, is held until the test lets it go.
async function record_read_running() {
  const { provider, shell } = await test_provider();
  const read = shell.commands.wallet_context;
  const held = deferred();
  shell.commands.wallet_context = () => {
    shell.commands.wallet_context = read;
    return held.promise.then(read);
  };
  const record_read = provider.request('quill_transactionJournal', []);
  return { provider, record_read, end: () => held.resolve() };
}

test('requests that arrive during a recovery record read wait for it, then face the usual rules', async () => {
  const { provider, record_read, end } = await record_read_running();
  await settle();
  const first = provider.request(...SIGN);
  const second = provider.request(...SIGN);
  const switching = provider.request('wallet_switchEthereumChain', [{ chainId: '0x1237' }]);
  let settled = 0;
  for (const request of [first, second, switching]) request.finally(() => (settled += 1)).catch(() => {});
  await settle();
  assert.equal(settled, 0);
  end();
  await assert.rejects(record_read, { message: 'Invalid transaction recovery request.' });
  assert.equal(provider.recordRead, undefined);
  assert.match(await first, /^0x/);
  await assert.rejects(second, { code: -32002, message: BUSY });
  await assert.rejects(switching, (error) => error.message === BUSY && error.code === undefined);

  const alone = await record_read_running();
  await settle();
  const switched = alone.provider.request('wallet_switchEthereumChain', [{ chainId: '0x1237' }]);
  alone.end();
  assert.equal(await switched, null);
  await assert.rejects(alone.record_read, { message: 'Invalid transaction recovery request.' });
});

describe('read-only methods through the chain endpoint', () => {
  let anvil;
  let direct;
  before(async () => {
    anvil = await start_anvil();
    direct = viem.createPublicClient({ transport: viem.http(anvil.url) });
  });
  after(() => anvil?.stop());

  test('answers come from the node unchanged', async () => {
    const { provider } = await test_provider({ rpc_url: anvil.url });
    assert.equal(await provider.request('eth_blockNumber', []), await direct.request({ method: 'eth_blockNumber' }));
    const balance = await provider.request('eth_getBalance', [ADDRESS, 'latest']);
    assert.equal(balance, await direct.request({ method: 'eth_getBalance', params: [ADDRESS, 'latest'] }));
    assert.equal(BigInt(balance), 10_000n * 10n ** 18n);
    const block = await provider.request('eth_getBlockByNumber', ['0x0', false]);
    assert.equal(block.number, '0x0');
  });

  test('an error of the node keeps its code, and its message names neither the endpoint nor the request', async () => {
    const { provider } = await test_provider({ rpc_url: anvil.url });
    const error = await provider.request('eth_getBalance', ['not an address', 'latest']).catch((reason) => reason);
    assert.equal(error.code, -32602);
    assert.equal(error.message.includes(anvil.url.replace('http://', '')), false);
    assert.equal(error.message.includes('not an address'), false);
  });

  test('a session change while the node answers still gets the answer', async () => {
    const { provider, session } = await test_provider({ rpc_url: anvil.url });
    const request = provider.request('eth_blockNumber', []);
    next_epoch(session);
    assert.match(await request, /^0x/);
  });
});

test('a failing endpoint is tried twice, then the request fails', async () => {
  let attempts = 0;
  const server = createServer((request, response) => {
    attempts += 1;
    request.resume();
    response.writeHead(503).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const { provider } = await test_provider({ rpc_url: `http://127.0.0.1:${server.address().port}` });
    await assert.rejects(
      provider.request('eth_blockNumber', []),
      (error) => error instanceof Error && error.code === undefined,
    );
    assert.equal(attempts, 2);
  } finally {
    server.close();
  }
});

test('a request bound to an epoch the page has left is cancelled at once: nothing is opened or reviewed', async () => {
  const rows = [
    ['eth_requestAccounts', []],
    ['eth_accounts', []],
    ['eth_blockNumber', []],
    ['wallet_switchEthereumChain', [{ chainId: '0x1237' }]],
    SIGN,
    ['eth_sendTransaction', [{ from: ADDRESS, to: ADDRESS, value: '0x1' }]],
  ];
  for (const [method, params] of rows) {
    const opened = [];
    const { provider, session, shell } = await test_provider({ connect: async () => opened.push('home') });
    session.cancel(3);
    const reads = shell.named('wallet_context').length;
    await assert.rejects(provider.request(method, params, async () => opened.push('review'), 2), CANCELLED, method);
    assert.deepEqual(opened, [], method);
    assert.equal(shell.named('wallet_context').length, reads, method);
  }
});

test('the review step is handed the epoch of its request', async () => {
  const { provider, session } = await test_provider();
  session.cancel(6);
  const epochs = [];
  await provider.request(...SIGN, async (record, epoch) => epochs.push(epoch), 6);
  assert.deepEqual(epochs, [6]);
});

test('every method the broker forwards reaches a branch of the page', async () => {
  const { provider } = await test_provider();
  // The broker forwards a disconnect too, after cancelling what is pending.
  const forwarded = wallet_methods.filter(({ broker }) => ['forward', 'forward_long', 'disconnect'].includes(broker));
  for (const { method, page } of forwarded) {
    if (page === 'open_wallet' || page === 'disconnect') continue; // page.js answers these itself
    const outcome = await provider.request(method, []).then(
      () => null,
      (error) => error.code,
    );
    assert.notEqual(outcome, 4200, method);
  }
});
