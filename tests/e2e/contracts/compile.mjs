// Compiles the test market's contracts with solc-js and writes what the test stack needs to deploy
// them and to name them in a runtime manifest: each contract's deployment data, runtime code, code
// hash (Keccak-256 of the runtime code), ABI and selectors, and the address it gets when the
// stack's deployer creates them in order from nonce 0.
//   node compile.mjs <output.json>
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web_require = createRequire(new URL('../../../web/package.json', import.meta.url));
const solc = web_require('solc');
const { encodeDeployData, getContractAddress, keccak256 } = web_require('viem');

const here = dirname(fileURLToPath(import.meta.url));
// Anvil lets the stack send from this address without a key (anvil_impersonateAccount).
const DEPLOYER = '0x7e57de9104e7000000000000000000000000d391';
// Deployment order fixes the nonces and so the addresses; the market is made last because its
// constructor names the entropy contract and the pot.
const ROLES = [
  ['entropy', 'TestEntropy'],
  ['pot', 'TestPot'],
  ['pool', 'TestPool'],
  ['factory', 'TestFactory'],
  ['market', 'TestMarket'],
];

const input = {
  language: 'Solidity',
  sources: Object.fromEntries(ROLES.map(([, name]) => [`${name}.sol`, {
    content: readFileSync(join(here, `${name}.sol`), 'utf8'),
  }])),
  settings: {
    optimizer: { enabled: true, runs: 200 },
    evmVersion: 'cancun',
    metadata: { bytecodeHash: 'none' },
    outputSelection: { '*': { '*': ['abi', 'evm.bytecode.object', 'evm.deployedBytecode.object',
      'evm.methodIdentifiers'] } },
  },
};
const output = JSON.parse(solc.compile(JSON.stringify(input)));
const errors = (output.errors ?? []).filter((e) => e.severity === 'error');
if (errors.length > 0) {
  for (const e of errors) console.error(e.formattedMessage);
  process.exit(1);
}

const addresses = Object.fromEntries(ROLES.map(([role], nonce) => [role,
  getContractAddress({ from: DEPLOYER, nonce: BigInt(nonce) }).toLowerCase()]));
const constructorArgs = { market: [addresses.entropy, addresses.pot] };

const contracts = {};
ROLES.forEach(([role, name], nonce) => {
  const compiled = output.contracts[`${name}.sol`][name];
  const bytecode = `0x${compiled.evm.bytecode.object}`;
  const code = `0x${compiled.evm.deployedBytecode.object}`;
  contracts[role] = {
    name,
    nonce,
    address: addresses[role],
    deployData: encodeDeployData({ abi: compiled.abi, bytecode, args: constructorArgs[role] ?? [] }),
    code,
    codeHash: keccak256(code),
    abi: compiled.abi,
    selectors: Object.fromEntries(Object.entries(compiled.evm.methodIdentifiers)
      .map(([signature, selector]) => [signature, `0x${selector}`])),
  };
});

const target = process.argv[2];
const partial = join(dirname(target), `.${basename(target)}.part`);
writeFileSync(partial, `${JSON.stringify({ deployer: DEPLOYER, compiler: solc.version(), contracts }, null, 2)}\n`);
renameSync(partial, target);
