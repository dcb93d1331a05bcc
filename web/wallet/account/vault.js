// The wallet's one secret (a BIP-39 phrase or a raw private key), its account, and the vault
// and active marker kept in the credential store.
import { secp256k1 } from '@noble/curves/secp256k1';
import { entropyToMnemonic, validateMnemonic } from '@scure/bip39';
import { HDKey, english, hdKeyToAccount, privateKeyToAccount } from 'viem/accounts';

import { page_error } from '../base/errors.js';
import { create_op_queue } from '../base/queue.js';
import { create_storage } from '../base/storage.js';

export const vault_storage_key = 'quillmarket.wallet.v1';
export const active_storage_key = 'quillmarket.wallet.active.v1';

const ACCOUNT_PATH = "m/44'/60'/0'/0/0";
const INVALID_SECRET = 'Enter a valid recovery phrase or private key.';
const DAMAGED_VAULT = 'Wallet storage could not be read. Restore from your backup.';
const VAULT_EXISTS = 'A wallet already exists. Back it up and remove it before importing another.';

const normalise = (text) =>
  text
    .replace(/^\p{White_Space}+|\p{White_Space}+$/gu, '')
    .replace(/\p{White_Space}+/gu, ' ')
    .toLowerCase();

// The curve's table of base-point multiples is built at its first use, on the page's start-up path:
// the default window costs about four times as long to build, and the wallet makes too few
// multiplications to win that back.
secp256k1.utils.precompute(4);

// BIP-39's seed: PBKDF2-HMAC-SHA512 of the phrase, salt "mnemonic", 2048 rounds, 64 bytes, from
// the platform's own PBKDF2, many times faster than one written in script.
async function seed_from_phrase(phrase) {
  const utf8 = new TextEncoder();
  const key = await crypto.subtle.importKey('raw', utf8.encode(phrase.normalize('NFKD')), 'PBKDF2', false, [
    'deriveBits',
  ]);
  const salt = utf8.encode('mnemonic');
  return new Uint8Array(await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-512', salt, iterations: 2048 }, key, 512));
}

export async function account_from_secret(secret) {
  if (secret.kind === 'privateKey') return privateKeyToAccount(secret.value);
  const seed = await seed_from_phrase(secret.value);
  try {
    return hdKeyToAccount(HDKey.fromMasterSeed(seed), { path: ACCOUNT_PATH });
  } finally {
    seed.fill(0);
  }
}

export function parse_wallet_secret(text) {
  if (typeof text !== 'string') throw page_error(INVALID_SECRET);
  const normalised = normalise(text);
  const key = /^(?:0x)?([0-9a-f]{64})$/.exec(normalised);
  if (key) {
    const secret = { kind: 'privateKey', value: `0x${key[1]}` };
    // Throws for digits that are no key of the curve.
    privateKeyToAccount(secret.value);
    return secret;
  }
  const phrase = normalised.normalize('NFKD');
  if (validateMnemonic(phrase, english)) return { kind: 'mnemonic', value: phrase };
  throw page_error(INVALID_SECRET);
}

function read_vault_record(text) {
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    throw page_error(DAMAGED_VAULT);
  }
  // Only a text `value` can pass, and a missing `kind` never matches.
  let secret;
  try {
    secret = parse_wallet_secret(record?.value);
  } catch {
    throw page_error(DAMAGED_VAULT);
  }
  if (secret.kind !== record.kind) throw page_error(DAMAGED_VAULT);
  return secret;
}

const default_random_bytes = (count) => crypto.getRandomValues(new Uint8Array(count));

// `invoke` is the shell's invoke; `random_bytes` gives n bytes from a cryptographic source.
export function create_vault(invoke, { random_bytes = default_random_bytes } = {}) {
  const { read_stored_value, write_stored_value, delete_stored_value } = create_storage(invoke);
  const enqueue_vault_op = create_op_queue();

  // The account of the loaded secret, derived once and kept in memory only: a lock, a removal, or
  // a read that finds no secret or another one drops it.
  let kept = null;
  const is_kept = (secret) => kept !== null && kept.kind === secret.kind && kept.value === secret.value;
  const forget_account = () => {
    kept = null;
  };

  function account_of(secret) {
    if (!is_kept(secret)) kept = { kind: secret.kind, value: secret.value, account: account_from_secret(secret) };
    return kept.account;
  }

  async function load_vault() {
    let secret = null;
    try {
      const text = await read_stored_value(vault_storage_key);
      secret = text === null ? null : read_vault_record(text);
      return secret;
    } finally {
      // Only a read that gives the kept secret again keeps its account.
      if (secret === null || !is_kept(secret)) forget_account();
    }
  }

  async function store_wallet_secret(secret) {
    const parsed = parse_wallet_secret(secret.value);
    await enqueue_vault_op(async () => {
      if ((await load_vault()) !== null) throw page_error(VAULT_EXISTS);
      await write_stored_value(vault_storage_key, JSON.stringify({ kind: parsed.kind, value: parsed.value }));
    });
  }

  async function create_wallet_secret() {
    const entropy = random_bytes(16);
    try {
      const secret = { kind: 'mnemonic', value: entropyToMnemonic(entropy, english) };
      await store_wallet_secret(secret);
      return secret;
    } finally {
      entropy.fill(0);
    }
  }

  const read_active_marker = async () => (await read_stored_value(active_storage_key)) === '1';

  const write_active_marker = (connected) =>
    enqueue_vault_op(() => write_stored_value(active_storage_key, connected ? '1' : '0'));

  // The marker goes to "0" first, so a failed delete never leaves a connected marker behind.
  const remove_wallet = () =>
    enqueue_vault_op(async () => {
      await write_stored_value(active_storage_key, '0');
      await delete_stored_value(vault_storage_key);
    });

  return {
    load_vault,
    account_of,
    forget_account,
    store_wallet_secret,
    create_wallet_secret,
    read_active_marker,
    write_active_marker,
    remove_wallet,
    enqueue_vault_op,
  };
}
