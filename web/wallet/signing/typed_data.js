// Strict EIP-712 check: binds typed data to the wallet's chain and keeps only what is signed.
import { hashTypedData } from 'viem';

import { check_address, check_hex_data, is_plain_object } from '../base/checks.js';
import { page_error } from '../base/errors.js';

const MAX_DEPTH = 32;
const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;
const PRIMITIVE_PREFIX = /^(?:address|bool|string|bytes|int|uint)/;
const TYPE_EXPRESSION = /^([A-Za-z_][A-Za-z0-9_]*)((?:\[(?:[1-9][0-9]*)?\])*)$/;
const SIZED_BYTES = /^bytes([1-9][0-9]?)$/;
const SIZED_INTEGER = /^(u?)int([1-9][0-9]{0,2})$/;
const DECIMAL_INTEGER = /^-?[0-9]+$/;
const HEX_INTEGER = /^0[xX][0-9a-fA-F]+$/;

// Domain members in canonical order with their EIP-712 types.
const DOMAIN_FIELDS = [
  ['name', 'string'],
  ['version', 'string'],
  ['chainId', 'uint256'],
  ['verifyingContract', 'address'],
  ['salt', 'bytes32'],
];

const fail = (message) => {
  throw page_error(message);
};

function read_json(typed) {
  if (typeof typed === 'string') return JSON.parse(typed);
  let text;
  try {
    text = JSON.stringify(typed);
  } catch {
    fail('Invalid typed signature.');
  }
  if (text === undefined) fail('Invalid typed signature.');
  return JSON.parse(text);
}

function sized_bytes(name) {
  const size = SIZED_BYTES.exec(name)?.[1];
  return size !== undefined && Number(size) <= 32 ? Number(size) : null;
}

function integer_bits(name) {
  const match = SIZED_INTEGER.exec(name);
  if (!match) return null;
  const bits = Number(match[2]);
  return bits % 8 === 0 && bits <= 256 ? { signed: match[1] === '', bits } : null;
}

const is_primitive = (name) =>
  ['address', 'bool', 'string', 'bytes'].includes(name) || sized_bytes(name) !== null || integer_bits(name) !== null;

const base_of = (type) => type.split('[', 1)[0];

function copy_types(types) {
  const copied = [];
  for (const [name, fields] of Object.entries(types)) {
    if (!IDENTIFIER.test(name) || PRIMITIVE_PREFIX.test(name) || !Array.isArray(fields)) {
      fail('Invalid typed signature fields.');
    }
    const names = new Set();
    const copies = fields.map((field) => {
      const exact =
        is_plain_object(field) &&
        Object.keys(field).length === 2 &&
        typeof field.name === 'string' &&
        IDENTIFIER.test(field.name) &&
        typeof field.type === 'string';
      if (!exact) fail('Invalid typed signature fields.');
      if (names.has(field.name)) fail('Duplicate typed signature fields.');
      names.add(field.name);
      return { name: field.name, type: field.type };
    });
    copied.push([name, copies]);
  }
  return new Map(copied);
}

// A domain chain id's integer: a JSON number, or a text of decimal digits or "0x" and hex digits.
// BigInt alone would also take blanks, a sign, "0b" and "0o" forms, and read "" as 0.
function chain_id_value(value) {
  if (typeof value === 'string' && !/^(?:[0-9]+|0x[0-9a-fA-F]+)$/.test(value)) {
    throw new SyntaxError(`Cannot convert ${JSON.stringify(value)} to a chain id`);
  }
  return BigInt(value);
}

function check_domain(domain, chain_id) {
  const known = new Set(DOMAIN_FIELDS.map(([name]) => name));
  if (Object.keys(domain).some((name) => !known.has(name))) fail('Unsupported typed signature domain fields.');
  for (const name of ['name', 'version']) {
    if (Object.hasOwn(domain, name) && typeof domain[name] !== 'string') fail('Invalid signature domain text.');
  }
  const checked = { ...domain };
  if (Object.hasOwn(domain, 'chainId')) {
    const value = domain.chainId;
    if (typeof value !== 'number' && typeof value !== 'string') fail('Signature chain does not match the wallet.');
    if (chain_id_value(value) !== BigInt(chain_id)) fail('Signature chain does not match the wallet.');
    checked.chainId = chain_id;
  }
  if (Object.hasOwn(domain, 'verifyingContract')) check_address(domain.verifyingContract);
  if (Object.hasOwn(domain, 'salt')) {
    check_hex_data(domain.salt);
    if (domain.salt.length !== 66) fail('Invalid signature domain salt.');
  }
  return checked;
}

function domain_fields(domain, types) {
  const made = DOMAIN_FIELDS.filter(([name]) => Object.hasOwn(domain, name)).map(([name, type]) => ({ name, type }));
  const declared = types.get('EIP712Domain');
  if (declared === undefined) return made;
  const matches =
    declared.length === made.length &&
    made.every((field) => declared.some((other) => other.name === field.name && other.type === field.type));
  if (!matches) fail('Signature domain fields do not match the signed schema.');
  return declared;
}

function check_type_expressions(types) {
  for (const fields of types.values()) {
    for (const field of fields) {
      const base = TYPE_EXPRESSION.exec(field.type)?.[1];
      if (base === undefined || !(types.has(base) || is_primitive(base))) fail('Unsupported typed signature type.');
    }
  }
}

function integer_value(value) {
  if (typeof value === 'string' && (DECIMAL_INTEGER.test(value) || HEX_INTEGER.test(value))) return BigInt(value);
  if (typeof value === 'number' && Number.isSafeInteger(value)) return BigInt(value);
  return fail('Invalid typed signature integer.');
}

function check_primitive(type, value) {
  if (type === 'address') return void check_address(value);
  if (type === 'bool' || type === 'string') {
    if (typeof value !== (type === 'bool' ? 'boolean' : 'string')) fail('Invalid typed signature primitive.');
    return undefined;
  }
  if (type === 'bytes') return void check_hex_data(value);
  const bytes = sized_bytes(type);
  if (bytes !== null) {
    check_hex_data(value);
    if (value.length !== 2 + 2 * bytes) fail('Invalid typed signature bytes length.');
    return undefined;
  }
  const { signed, bits } = integer_bits(type);
  const number = integer_value(value);
  const [low, high] = signed ? [-(1n << BigInt(bits - 1)), 1n << BigInt(bits - 1)] : [0n, 1n << BigInt(bits)];
  if (number < low || number >= high) fail('Typed signature integer is out of range.');
  return undefined;
}

// Walks the message as a value of its type; gives the declared types in the order first met.
function check_message(message, primary_type, types) {
  const used = new Set();
  const walk = (value, type, depth) => {
    if (depth > MAX_DEPTH) fail('Typed signature is nested too deeply.');
    const array = /\[([0-9]*)\]$/.exec(type);
    if (array) {
      const size = array[1] === '' ? null : Number(array[1]);
      if (!Array.isArray(value) || (size !== null && value.length !== size))
        fail('Invalid typed signature message array.');
      const element = type.slice(0, array.index);
      for (const item of value) walk(item, element, depth + 1);
      return;
    }
    const fields = types.get(type);
    if (fields === undefined) return check_primitive(type, value);
    used.add(type);
    if (!is_plain_object(value)) fail('Invalid typed signature message struct.');
    const exact =
      Object.keys(value).length === fields.length && fields.every((field) => Object.hasOwn(value, field.name));
    if (!exact) fail('Signature message fields do not match the signed schema.');
    for (const field of fields) walk(value[field.name], field.type, depth + 1);
  };
  walk(message, primary_type, 0);
  return used;
}

// EIP712Domain, then the types the message used, then what their fields name (depth first).
function reachable_types(used, types) {
  const reached = new Set(['EIP712Domain', ...used]);
  const visit = (name) => {
    for (const field of types.get(name)) {
      const base = base_of(field.type);
      if (types.has(base) && !reached.has(base)) {
        reached.add(base);
        visit(base);
      }
    }
  };
  for (const name of [...reached]) visit(name);
  return Object.fromEntries([...reached].map((name) => [name, types.get(name)]));
}

export function validate_typed_data(typed, chain_id) {
  const data = read_json(typed);
  const shaped =
    is_plain_object(data) &&
    is_plain_object(data.domain) &&
    is_plain_object(data.types) &&
    is_plain_object(data.message) &&
    typeof data.primaryType === 'string' &&
    data.primaryType !== 'EIP712Domain' &&
    Array.isArray(data.types[data.primaryType]);
  if (!shaped) fail('Invalid typed signature.');
  const { primaryType: primary_type, message } = data;
  const types = copy_types(data.types);
  const domain = check_domain(data.domain, chain_id);
  types.set('EIP712Domain', domain_fields(data.domain, types));
  check_type_expressions(types);
  const used = check_message(message, primary_type, types);
  const normalised = { primaryType: primary_type, message, domain, types: reachable_types(used, types) };
  hashTypedData(normalised);
  return normalised;
}
