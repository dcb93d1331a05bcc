// The baseline of the trade benchmark: the same buy sent from node with viem straight to anvil
// (nonce, gas estimate and fees read, signed, sent) a number of times, one after the other.
// Reads {rpc, privateKey, to, data, value, rounds} on standard input; prints the milliseconds of
// each send as a JSON list.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const web_require = createRequire(new URL('../../web/package.json', import.meta.url));
const { createWalletClient, createPublicClient, defineChain, http } = web_require('viem');
const { privateKeyToAccount } = web_require('viem/accounts');

const request = JSON.parse(readFileSync(0, 'utf8'));
const chain = defineChain({ id: 4663, name: 'anvil', nativeCurrency: { name: 'Ether', symbol: 'ETH', decimals: 18 },
  rpcUrls: { default: { http: [request.rpc] } } });
const transport = http(request.rpc);
const wallet = createWalletClient({ account: privateKeyToAccount(request.privateKey), chain, transport });
const reader = createPublicClient({ chain, transport });

const times = [];
for (let i = 0; i < request.rounds; i++) {
  const started = performance.now();
  const hash = await wallet.sendTransaction({ to: request.to, data: request.data, value: BigInt(request.value) });
  times.push(performance.now() - started);
  // Mined before the next, as the wallet waits for its previous transaction.
  await reader.waitForTransactionReceipt({ hash, pollingInterval: 20 });
}
process.stdout.write(JSON.stringify(times));
