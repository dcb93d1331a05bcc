// The baseline of bench/send: the same plain transfer signed with viem in node and sent with
// eth_sendRawTransaction straight to a JSON-RPC endpoint. Reads {url, phrase, to, value, rounds}
// on standard input; prints the milliseconds of each round (signing and the send's answer).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';

const web_require = createRequire(new URL('../../web/package.json', import.meta.url));
const { createPublicClient, http } = web_require('viem');
const { mnemonicToAccount } = web_require('viem/accounts');

const { url, phrase, to, value, rounds } = JSON.parse(readFileSync(0, 'utf8'));
const account = mnemonicToAccount(phrase);
const client = createPublicClient({ transport: http(url, { retryCount: 0, timeout: 30_000 }) });
const block = await client.getBlock();
const maxPriorityFeePerGas = await client.estimateMaxPriorityFeePerGas();
const maxFeePerGas = (block.baseFeePerGas * 12n) / 10n + maxPriorityFeePerGas;
let nonce = await client.getTransactionCount({ address: account.address, blockTag: 'pending' });

const times = [];
for (let round = 0; round < rounds; round += 1) {
  const started = performance.now();
  const serializedTransaction = await account.signTransaction({
    chainId: 4663, type: 'eip1559', nonce, to, value: BigInt(value) + BigInt(round), data: '0x',
    gas: 25_200n, maxFeePerGas, maxPriorityFeePerGas,
  });
  await client.sendRawTransaction({ serializedTransaction });
  times.push(performance.now() - started);
  nonce += 1;
}
process.stdout.write(JSON.stringify(times));
