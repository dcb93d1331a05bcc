import { test } from 'node:test';
import assert from 'node:assert/strict';

import { define_robinhood_chain } from '../../../../web/wallet/base/chain.js';
import { message_review, typed_data_review } from '../../../../web/wallet/signing/signing.js';
import { validate_typed_data } from '../../../../web/wallet/signing/typed_data.js';
import { ADDRESS, before_signing, next_epoch, test_provider, viem } from '../support.mjs';

const hex_of = (text) => viem.stringToHex(text);
const SIGNATURE = /^0x[0-9a-f]{128}(?:1b|1c)$/;

test('personal_sign shows a message as text only when it reads exactly as signed', () => {
  const cases = [
    ['plain lines', hex_of('Sign in to quillmarket\nNonce: 7'), 'Sign in to quillmarket\nNonce: 7'],
    ['accents and CJK', hex_of('héllo 日本'), 'héllo 日本'],
    ['upper-case hex', '0x48454C4C4F', 'HELLO'],
    ['an empty message', '0x', ''],
    ['carriage return and line feed', hex_of('one\r\ntwo'), null],
    ['a tab', hex_of('one\ttwo'), null],
    ['a byte-order mark at the start', hex_of('\ufeffhello'), null],
    ['malformed UTF-8', '0x68c3', null],
    ['an emoji with a variation selector', hex_of('\u2764\ufe0f'), null],
    ['a zero-width joiner', hex_of('\u{1f468}\u200d\u{1f469}'), null],
    ['a right-to-left override', hex_of('pay \u202eevil'), null],
    ['a line separator', hex_of('one\u2028two'), null],
  ];
  for (const [name, hex, text] of cases) {
    const record = message_review(hex, ADDRESS);
    const detail = text === null ? hex : `${text}\n\nRaw message bytes\n${hex}`;
    assert.deepEqual(record, { title: 'SIGN MESSAGE', rows: [{ label: 'ACCOUNT', value: ADDRESS }], detail }, name);
  }
});

const chain = define_robinhood_chain('http://127.0.0.1:9');

function order(extra_domain = {}) {
  return {
    types: {
      Order: [
        { name: 'item', type: 'string' },
        { name: 'count', type: 'uint8' },
      ],
    },
    primaryType: 'Order',
    domain: { name: 'Market', chainId: '0x1237', ...extra_domain },
    message: { item: 'Pack\u200b #1\u{e0041}', count: 2 },
  };
}

test('typed data is reviewed with its network, account and type, hidden characters escaped', () => {
  const normalised = validate_typed_data(order(), 4663);
  const record = typed_data_review(normalised, chain, ADDRESS);
  assert.equal(record.title, 'SIGN REQUEST');
  assert.deepEqual(record.rows, [
    { label: 'NETWORK', value: 'Robinhood Chain' },
    { label: 'ACCOUNT', value: ADDRESS },
    { label: 'TYPE', value: 'Order' },
  ]);
  const expected = JSON.stringify(normalised, null, 2)
    .replace('\u200b', '\\u200b')
    .replace('\u{e0041}', '\\udb40\\udc41');
  assert.equal(record.detail, expected);
  assert.match(record.detail, /"item": "Pack\\u200b #1\\udb40\\udc41"/);
  const unbound = validate_typed_data({ ...order(), domain: { name: 'Market' } }, 4663);
  assert.deepEqual(typed_data_review(unbound, chain, ADDRESS).rows[0], {
    label: 'NETWORK',
    value: 'Not bound to a network',
  });
});

test('personal_sign signs the raw bytes after approval; the signature verifies and repeats', async () => {
  const { provider, reviews } = await test_provider();
  const message = hex_of('Sign in to quillmarket');
  const signature = await provider.request('personal_sign', [message, ADDRESS.toLowerCase()]);
  assert.match(signature, SIGNATURE);
  assert.equal(await viem.verifyMessage({ address: ADDRESS, message: { raw: message }, signature }), true);
  assert.equal(await provider.request('personal_sign', [message, ADDRESS]), signature);
  assert.deepEqual(reviews[0], message_review(message, ADDRESS));
  const empty = await provider.request('personal_sign', ['0x', ADDRESS]);
  assert.equal(await viem.verifyMessage({ address: ADDRESS, message: { raw: '0x' }, signature: empty }), true);
});

test('eth_signTypedData_v4 signs the normalised data; object and JSON text agree', async () => {
  const { provider, reviews } = await test_provider();
  const typed = { ...order(), types: { ...order().types, Unused: [{ name: 'x', type: 'bool' }] } };
  const signature = await provider.request('eth_signTypedData_v4', [ADDRESS, typed]);
  assert.match(signature, SIGNATURE);
  const normalised = validate_typed_data(typed, 4663);
  assert.equal(Object.hasOwn(normalised.types, 'Unused'), false);
  assert.equal(await viem.verifyTypedData({ address: ADDRESS, ...normalised, signature }), true);
  assert.equal(await provider.request('eth_signTypedData', [ADDRESS.toLowerCase(), JSON.stringify(typed)]), signature);
  assert.deepEqual(reviews[0], reviews[1]);
  assert.deepEqual(reviews[0], typed_data_review(normalised, chain, ADDRESS));

  const unbound = { ...order(), domain: { name: 'Market' } };
  const unbound_signature = await provider.request('eth_signTypedData_v4', [ADDRESS, unbound]);
  assert.equal(
    await viem.verifyTypedData({
      address: ADDRESS,
      ...validate_typed_data(unbound, 4663),
      signature: unbound_signature,
    }),
    true,
  );
});

test('signing parameters are checked before anything is shown', async () => {
  const { provider, reviews } = await test_provider();
  const wrong_checksum = ADDRESS.replace('aad88', 'AAD88');
  const cases = [
    ['personal_sign', ['hello', ADDRESS], 'Invalid hex data.'],
    ['personal_sign', ['0x123', ADDRESS], 'Invalid hex data.'],
    ['personal_sign', ['0x00', wrong_checksum], 'Invalid wallet address.'],
    ['personal_sign', ['0x00', `0x${'1'.repeat(40)}`], 'Wallet account does not match this request.'],
    ['eth_signTypedData', [order(), ADDRESS], 'Invalid wallet address.'],
    ['eth_signTypedData_v4', [ADDRESS, order({ chainId: 1 })], 'Signature chain does not match the wallet.'],
  ];
  for (const [method, params, message] of cases) {
    await assert.rejects(
      provider.request(method, params),
      (error) => error.message === message && error.code === undefined,
      message,
    );
  }
  assert.equal(reviews.length, 0);
});

test('nothing is signed when the review fails, and a signature after a changed session is not answered', async () => {
  const refusal = Object.assign(new Error('Wallet request cancelled.'), { code: 4001 });
  let signed = 0;
  const { provider, session } = await test_provider({
    review: async () => {
      throw refusal;
    },
  });
  before_signing(session, 'signMessage', () => (signed += 1));
  await assert.rejects(provider.request('personal_sign', ['0x00', ADDRESS]), (error) => error === refusal);
  assert.equal(signed, 0);

  const late = await test_provider();
  before_signing(late.session, 'signMessage', () => next_epoch(late.session));
  await assert.rejects(late.provider.request('personal_sign', ['0x00', ADDRESS]), {
    code: 4001,
    message: 'Wallet session changed or expired. Try again.',
  });
});
