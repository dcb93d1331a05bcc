// The chain read the wallet page forwards, made from node with viem against the same endpoint:
// prints the mean milliseconds per eth_blockNumber. Arguments: the RPC URL and the rounds.
import { createRequire } from 'node:module';

const web_require = createRequire(new URL('../../web/package.json', import.meta.url));
const { createPublicClient, http } = web_require('viem');

const [url, rounds] = [process.argv[2], Number(process.argv[3])];
const client = createPublicClient({ transport: http(url, { retryCount: 1, timeout: 15_000 }) });
const read = () => client.request({ method: 'eth_blockNumber' });
await read();
const started = performance.now();
for (let i = 0; i < rounds; i++) await read();
process.stdout.write(JSON.stringify((performance.now() - started) / rounds));
