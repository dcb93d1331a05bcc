import { test } from 'node:test';
import assert from 'node:assert/strict';

import { validate_typed_data } from '../../../../web/wallet/signing/typed_data.js';

const CHAIN = 4663;
const CONTRACT = '0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC';
const COW = '0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826';

function mail() {
  return {
    types: {
      Person: [
        { name: 'name', type: 'string' },
        { name: 'wallet', type: 'address' },
      ],
      Mail: [
        { name: 'from', type: 'Person' },
        { name: 'to', type: 'Person[]' },
        { name: 'contents', type: 'string' },
      ],
    },
    primaryType: 'Mail',
    domain: { name: 'Ether Mail', version: '1', chainId: CHAIN, verifyingContract: CONTRACT },
    message: {
      from: { name: 'Cow', wallet: COW },
      to: [{ name: 'Bob', wallet: COW.toLowerCase() }],
      contents: 'Hello',
    },
  };
}

// One field `value` of the given type in a message of the primary type `Item`.
const single = (type, value) => ({
  types: { Item: [{ name: 'value', type }] },
  primaryType: 'Item',
  domain: { chainId: CHAIN },
  message: { value },
});

const changed = (change) => {
  const data = mail();
  change(data);
  return data;
};

const nested = (levels) => (levels === 0 ? 1 : [nested(levels - 1)]);

const DOMAIN_FIELDS = [
  { name: 'name', type: 'string' },
  { name: 'version', type: 'string' },
  { name: 'chainId', type: 'uint256' },
  { name: 'verifyingContract', type: 'address' },
];

test('validate_typed_data refuses with the first failing rule', () => {
  const cases = [
    ['no JSON form', undefined, 'Invalid typed signature.'],
    ['a big integer inside', { ...mail(), extra: 1n }, 'Invalid typed signature.'],
    ['text that is not JSON', '{"types":', SyntaxError],
    ['a list', [], 'Invalid typed signature.'],
    ['JSON text of a string', '"typed"', 'Invalid typed signature.'],
    ['no domain', changed((d) => delete d.domain), 'Invalid typed signature.'],
    ['domain a list', changed((d) => (d.domain = [])), 'Invalid typed signature.'],
    ['types a list', changed((d) => (d.types = [])), 'Invalid typed signature.'],
    ['message a text', changed((d) => (d.message = 'hello')), 'Invalid typed signature.'],
    ['primaryType a number', changed((d) => (d.primaryType = 1)), 'Invalid typed signature.'],
    [
      'primaryType EIP712Domain',
      changed((d) => ((d.types.EIP712Domain = DOMAIN_FIELDS), (d.primaryType = 'EIP712Domain'))),
      'Invalid typed signature.',
    ],
    ['primaryType undeclared', changed((d) => (d.primaryType = 'Letter')), 'Invalid typed signature.'],
    ['primaryType inherited', changed((d) => (d.primaryType = 'constructor')), 'Invalid typed signature.'],
    ['type name not an identifier', changed((d) => (d.types['Bad-Name'] = [])), 'Invalid typed signature fields.'],
    ['type name with a primitive prefix', changed((d) => (d.types.interval = [])), 'Invalid typed signature fields.'],
    ['type value not a list', changed((d) => (d.types.Other = {})), 'Invalid typed signature fields.'],
    ['field not an object', changed((d) => d.types.Person.push('age')), 'Invalid typed signature fields.'],
    [
      'field with a third member',
      changed((d) => (d.types.Person[0].indexed = true)),
      'Invalid typed signature fields.',
    ],
    ['field without a type', changed((d) => delete d.types.Person[0].type), 'Invalid typed signature fields.'],
    [
      'field name not an identifier',
      changed((d) => (d.types.Person[0].name = '1st')),
      'Invalid typed signature fields.',
    ],
    ['field type not a text', changed((d) => (d.types.Person[0].type = 7)), 'Invalid typed signature fields.'],
    [
      'field name twice',
      changed((d) => d.types.Person.push({ name: 'name', type: 'string' })),
      'Duplicate typed signature fields.',
    ],
    [
      'domain member outside the five',
      changed((d) => (d.domain.owner = 'x')),
      'Unsupported typed signature domain fields.',
    ],
    ['domain name not a text', changed((d) => (d.domain.name = 5)), 'Invalid signature domain text.'],
    ['domain version null', changed((d) => (d.domain.version = null)), 'Invalid signature domain text.'],
    ['domain chainId 1', changed((d) => (d.domain.chainId = 1)), 'Signature chain does not match the wallet.'],
    ['domain chainId "0x1"', changed((d) => (d.domain.chainId = '0x1')), 'Signature chain does not match the wallet.'],
    [
      'domain chainId a boolean',
      changed((d) => (d.domain.chainId = true)),
      'Signature chain does not match the wallet.',
    ],
    ['domain chainId a fraction', changed((d) => (d.domain.chainId = 4663.5)), RangeError],
    ['domain chainId not a number', changed((d) => (d.domain.chainId = 'main')), SyntaxError],
    // Only decimal and "0x" texts are numbers here, whatever else BigInt reads.
    ...[' 4663 ', '+4663', '0b1001000110111', '0o11067', '0X1237', ''].map((text) => [
      `domain chainId ${JSON.stringify(text)}`,
      changed((d) => (d.domain.chainId = text)),
      SyntaxError,
    ]),
    [
      'verifyingContract with a wrong checksum',
      changed((d) => (d.domain.verifyingContract = CONTRACT.replace('cCCC', 'CCCC'))),
      'Invalid wallet address.',
    ],
    ['salt not hex', changed((d) => (d.domain.salt = 'salt')), 'Invalid hex data.'],
    ['salt of 31 bytes', changed((d) => (d.domain.salt = `0x${'ab'.repeat(31)}`)), 'Invalid signature domain salt.'],
    [
      'declared domain without a present member',
      changed((d) => (d.types.EIP712Domain = DOMAIN_FIELDS.slice(1))),
      'Signature domain fields do not match the signed schema.',
    ],
    [
      'declared domain with another type',
      changed(
        (d) =>
          (d.types.EIP712Domain = [
            ...DOMAIN_FIELDS.slice(0, 2),
            { name: 'chainId', type: 'uint64' },
            DOMAIN_FIELDS[3],
          ]),
      ),
      'Signature domain fields do not match the signed schema.',
    ],
    [
      'declared domain with an extra field',
      changed((d) => (d.types.EIP712Domain = [...DOMAIN_FIELDS, { name: 'salt', type: 'bytes32' }])),
      'Signature domain fields do not match the signed schema.',
    ],
    ['uint without a size', single('uint', 1), 'Unsupported typed signature type.'],
    ['int of 7 bits', single('int7', 1), 'Unsupported typed signature type.'],
    ['uint of 264 bits', single('uint264', 1), 'Unsupported typed signature type.'],
    ['bytes of 33', single('bytes33', '0x'), 'Unsupported typed signature type.'],
    ['bytes0', single('bytes0', '0x'), 'Unsupported typed signature type.'],
    ['array size 0', single('uint8[0]', []), 'Unsupported typed signature type.'],
    ['array size with a leading zero', single('uint8[01]', [1]), 'Unsupported typed signature type.'],
    ['undeclared type', single('Thing', {}), 'Unsupported typed signature type.'],
    [
      'bad type in an unused struct',
      changed((d) => (d.types.Spare = [{ name: 'x', type: 'uint' }])),
      'Unsupported typed signature type.',
    ],
    ['struct value a text', changed((d) => (d.message.from = 'Cow')), 'Invalid typed signature message struct.'],
    ['struct value a list', changed((d) => (d.message.from = [])), 'Invalid typed signature message struct.'],
    [
      'struct member missing',
      changed((d) => delete d.message.from.wallet),
      'Signature message fields do not match the signed schema.',
    ],
    [
      'struct member extra',
      changed((d) => (d.message.from.age = 3)),
      'Signature message fields do not match the signed schema.',
    ],
    ['array value not a list', changed((d) => (d.message.to = {})), 'Invalid typed signature message array.'],
    ['fixed array of another length', single('uint8[2]', [1]), 'Invalid typed signature message array.'],
    [
      'address value wrong checksum',
      changed((d) => (d.message.from.wallet = COW.replace('CD2a', 'cd2a'))),
      'Invalid wallet address.',
    ],
    ['bool value a text', single('bool', 'true'), 'Invalid typed signature primitive.'],
    ['string value a number', single('string', 5), 'Invalid typed signature primitive.'],
    ['bytes value not hex', single('bytes', 'abc'), 'Invalid hex data.'],
    ['bytes4 of two bytes', single('bytes4', '0x1234'), 'Invalid typed signature bytes length.'],
    ['uint8 of 256', single('uint8', 256), 'Typed signature integer is out of range.'],
    ['int8 of -129', single('int8', '-129'), 'Typed signature integer is out of range.'],
    ['uint negative', single('uint256', '-1'), 'Typed signature integer is out of range.'],
    ['number above 2^53 - 1', single('uint256', 2 ** 53), 'Invalid typed signature integer.'],
    ['leading plus', single('uint256', '+1'), 'Invalid typed signature integer.'],
    ['exponent', single('uint256', '1e3'), 'Invalid typed signature integer.'],
    ['0x without digits', single('uint256', '0x'), 'Invalid typed signature integer.'],
    ['signed hex', single('int256', '-0x1'), 'Invalid typed signature integer.'],
    ['fraction', single('uint256', 1.5), 'Invalid typed signature integer.'],
    ['integer a boolean', single('uint256', true), 'Invalid typed signature integer.'],
    ['depth 33', single(`uint8${'[]'.repeat(32)}`, nested(32)), 'Typed signature is nested too deeply.'],
  ];
  for (const [name, input, expected] of cases) {
    const matcher = typeof expected === 'string' ? { message: expected } : expected;
    assert.throws(() => validate_typed_data(input, CHAIN), matcher, name);
  }
});

test('validate_typed_data accepts the edges of each rule', () => {
  const accepted = [
    ['chainId as decimal text', changed((d) => (d.domain.chainId = '4663'))],
    ['chainId as hex text', changed((d) => (d.domain.chainId = '0x1237'))],
    ['a capitalised name that would be a primitive prefix', changed((d) => (d.types.Interval = []))],
    ['a lower-case verifying contract', changed((d) => (d.domain.verifyingContract = CONTRACT.toLowerCase()))],
    ['a 32-byte salt', changed((d) => (d.domain.salt = `0x${'AB'.repeat(32)}`))],
    ['int8 of -128', single('int8', -128)],
    ['uint8 of 255 in hex with 0X', single('uint8', '0XfF')],
    ['leading zeros', single('uint8', '007')],
    ['above 2^53 - 1 as decimal text', single('uint256', '9007199254740993')],
    ['int256 minimum', single('int256', `-${2n ** 255n}`)],
    ['depth 32', single(`uint8${'[]'.repeat(31)}`, nested(31))],
    [
      'fixed arrays, outer dimension last',
      single('uint8[2][3]', [
        [1, 2],
        [3, 4],
        [5, 6],
      ]),
    ],
    ['sized bytes', single('bytes32', `0x${'00'.repeat(32)}`)],
    [
      'a recursive struct',
      {
        types: {
          Node: [
            { name: 'label', type: 'string' },
            { name: 'children', type: 'Node[]' },
          ],
        },
        primaryType: 'Node',
        domain: {},
        message: { label: 'root', children: [{ label: 'leaf', children: [] }] },
      },
    ],
  ];
  for (const [name, input] of accepted) assert.doesNotThrow(() => validate_typed_data(input, CHAIN), name);
});

test('the normalised data: member order, chain id as a number, only reachable types in order', () => {
  const data = {
    message: { list: [], child: { x: '0x01' } },
    types: {
      Unused: [{ name: 'z', type: 'string' }],
      Later: [{ name: 'deep', type: 'Deeper' }],
      Top: [
        { name: 'list', type: 'Later[]' },
        { name: 'child', type: 'Child' },
      ],
      Deeper: [{ name: 'y', type: 'bool' }],
      Child: [{ name: 'x', type: 'uint8', note: undefined }],
    },
    domain: { version: '2', chainId: '0x1237', name: 'Market' },
    primaryType: 'Top',
  };
  const normalised = validate_typed_data(data, CHAIN);
  assert.equal(
    JSON.stringify(normalised),
    JSON.stringify({
      primaryType: 'Top',
      message: { list: [], child: { x: '0x01' } },
      domain: { version: '2', chainId: 4663, name: 'Market' },
      types: {
        EIP712Domain: [
          { name: 'name', type: 'string' },
          { name: 'version', type: 'string' },
          { name: 'chainId', type: 'uint256' },
        ],
        Top: [
          { name: 'list', type: 'Later[]' },
          { name: 'child', type: 'Child' },
        ],
        Child: [{ name: 'x', type: 'uint8' }],
        Later: [{ name: 'deep', type: 'Deeper' }],
        Deeper: [{ name: 'y', type: 'bool' }],
      },
    }),
  );
  assert.deepEqual(validate_typed_data(JSON.stringify(data), CHAIN), normalised);
});

test('a declared domain in another order keeps its order; an absent chainId stays absent', () => {
  const reordered = [...DOMAIN_FIELDS].reverse();
  const normalised = validate_typed_data(
    changed((d) => (d.types.EIP712Domain = reordered)),
    CHAIN,
  );
  assert.deepEqual(normalised.types.EIP712Domain, reordered);
  const unbound = validate_typed_data(
    changed((d) => delete d.domain.chainId),
    CHAIN,
  );
  assert.equal(Object.hasOwn(unbound.domain, 'chainId'), false);
  assert.deepEqual(
    unbound.types.EIP712Domain.map((field) => field.name),
    ['name', 'version', 'verifyingContract'],
  );
});
