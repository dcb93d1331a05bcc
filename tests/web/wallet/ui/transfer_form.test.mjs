import assert from 'node:assert/strict';
import { test } from 'node:test';

import { transfer_request } from '../../../../web/wallet/ui/transfer_form.js';

const OWN = '0x52908400098527886E0F7030069857D2E4169EE7';
const DESTINATION = '0xde0B295669a9FD93d5F28D9Ec85E40f4cb697BAe';

const outcome = (to, amount) => {
  try {
    return transfer_request(to, amount, OWN);
  } catch (error) {
    return error.message;
  }
};

test('the destination is an address in lower case or exact EIP-55 form, other than zero and the wallet', () => {
  const invalid = 'Enter a valid Ethereum address.';
  const different = 'Choose a different destination wallet.';
  const cases = [
    [DESTINATION, DESTINATION],
    [DESTINATION.toLowerCase(), DESTINATION],
    [`  ${DESTINATION}\n`, DESTINATION],
    [DESTINATION.replace('0xde0B', '0xDE0B'), invalid],
    [`0x${DESTINATION.slice(2).toUpperCase()}`, invalid],
    [`0X${DESTINATION.slice(2).toLowerCase()}`, invalid],
    [DESTINATION.slice(0, -1), invalid],
    [`${DESTINATION}0`, invalid],
    ['', invalid],
    [OWN, different],
    [OWN.toLowerCase(), different],
    [`0x${'0'.repeat(40)}`, different],
  ];
  for (const [to, expected] of cases) {
    const result = outcome(to, '1');
    assert.equal(typeof result === 'string' ? result : result.to, expected, JSON.stringify(to));
  }
});

test('the amount has at most 18 decimals and is above zero; its wei value is exact', () => {
  const form = 'Enter an ETH amount with up to 18 decimal places.';
  const zero = 'Enter an amount greater than zero.';
  const cases = [
    ['1.5', '0x14d1120d7b160000'],
    [' 2 ', '0x1bc16d674ec80000'],
    ['0.000000000000000001', '0x1'],
    ['123456789.123456789123456789', `0x${(123456789123456789123456789n).toString(16)}`],
    ['0', zero],
    ['0.0', zero],
    ['0.000000000000000000', zero],
    ['.5', form],
    ['01', form],
    ['1.', form],
    ['0.0000000000000000001', form],
    ['1e3', form],
    ['-1', form],
    ['1,5', form],
    ['١', form],
    ['', form],
  ];
  for (const [amount, expected] of cases) {
    const result = outcome(DESTINATION, amount);
    assert.equal(typeof result === 'string' ? result : result.value, expected, JSON.stringify(amount));
  }
});

test('the request is a plain transfer on the wallet chain from the wallet', () => {
  assert.deepEqual(transfer_request(DESTINATION.toLowerCase(), '0.25', OWN), {
    from: OWN,
    to: DESTINATION,
    value: '0x3782dace9d90000',
    data: '0x',
    chainId: '0x1237',
  });
});
