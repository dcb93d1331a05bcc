// Checks what the program produced with viem, in node: reads one JSON request on standard input
// and prints the answer as JSON.
//   {op: "address", secret: {kind, value}}                     the account's address
//   {op: "privateKey", secret: {kind, value}}                  the account's private key (0x hex)
//   {op: "verifyMessage", address, message: {raw}, signature}  whether the signature is the account's
//   {op: "verifyTypedData", address, typed, signature}
//   {op: "keccakText", text}                                   Keccak-256 of the text's UTF-8 bytes
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const web_require = createRequire(new URL('../../../web/package.json', import.meta.url));
const { keccak256, stringToBytes, toHex, verifyMessage, verifyTypedData } = web_require('viem');
const { mnemonicToAccount, privateKeyToAccount } = web_require('viem/accounts');

const request = JSON.parse(readFileSync(0, 'utf8'));
const answers = {
  address: ({ secret }) =>
    (secret.kind === 'mnemonic' ? mnemonicToAccount(secret.value) : privateKeyToAccount(secret.value)).address,
  privateKey: ({ secret }) =>
    secret.kind === 'mnemonic' ? toHex(mnemonicToAccount(secret.value).getHdKey().privateKey) : secret.value,
  verifyMessage: ({ address, message, signature }) => verifyMessage({ address, message, signature }),
  verifyTypedData: ({ address, typed, signature }) => verifyTypedData({ address, ...typed, signature }),
  keccakText: ({ text }) => keccak256(stringToBytes(text)),
};
process.stdout.write(JSON.stringify(await answers[request.op](request)));
