// Writes the broker's allow-list rows from web/wallet/base/wallet_methods.js, the one list of wallet
// methods: each method with its MethodAction (`forward_long` becomes kForwardLong).
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [list, output] = process.argv.slice(2);
const { wallet_methods } = await import(pathToFileURL(list).href);
const action = (name) => `MethodAction::k${name.replace(/(^|_)([a-z])/g, (_, __, letter) => letter.toUpperCase())}`;

let out = '// Generated from web/wallet/base/wallet_methods.js; do not edit.\n';
for (const { method, broker } of wallet_methods) out += `{${JSON.stringify(method)}, ${action(broker)}},\n`;
writeFileSync(output, out);
