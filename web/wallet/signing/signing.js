// personal_sign and eth_signTypedData(_v4): strict parameters, the review record of what will be
// signed, and the signature once the user approved.
import { bytesToHex, hexToBytes } from 'viem';

import { check_account_matches, check_hex_data } from '../base/checks.js';
import { escape_hidden_characters, has_hidden_characters } from './hidden_text.js';
import { validate_typed_data } from './typed_data.js';

// The message as text when its bytes are plain UTF-8 that shows exactly what is signed, else null.
export function message_text(hex) {
  let text;
  try {
    text = new TextDecoder().decode(hexToBytes(hex));
  } catch {
    return null;
  }
  if (bytesToHex(new TextEncoder().encode(text)) !== hex.toLowerCase()) return null;
  return has_hidden_characters(text) ? null : text;
}

/** @returns {ReviewRequest} */
export function message_review(hex, address) {
  const text = message_text(hex);
  return {
    title: 'SIGN MESSAGE',
    rows: [{ label: 'ACCOUNT', value: address }],
    detail: text === null ? hex : `${text}\n\nRaw message bytes\n${hex}`,
  };
}

/** @returns {ReviewRequest} */
export function typed_data_review(typed, chain, address) {
  return {
    title: 'SIGN REQUEST',
    rows: [
      { label: 'NETWORK', value: Object.hasOwn(typed.domain, 'chainId') ? chain.name : 'Not bound to a network' },
      { label: 'ACCOUNT', value: address },
      { label: 'TYPE', value: typed.primaryType },
    ],
    // Line feeds in the JSON text are its layout: those inside strings are written as \n.
    detail: escape_hidden_characters(JSON.stringify(typed, null, 2)),
  };
}

/** @param {AdmittedRequest} request */
export async function sign_personal_message(request, params) {
  const [hex, address] = params;
  check_hex_data(hex);
  check_account_matches(address, request.account.address);
  await request.review(message_review(hex, request.account.address));
  const signature = await request.account.signMessage({ message: { raw: hex } });
  request.guard();
  return signature;
}

/** @param {AdmittedRequest} request */
export async function sign_typed_data(request, params) {
  const [address, typed] = params;
  check_account_matches(address, request.account.address);
  const normalised = validate_typed_data(typed, request.chain.id);
  await request.review(typed_data_review(normalised, request.chain, request.account.address));
  const signature = await request.account.signTypedData(normalised);
  request.guard();
  return signature;
}
