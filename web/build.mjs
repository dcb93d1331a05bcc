// Bundles the pages into the dist directory from which the asset table is made.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    out: { type: 'string' },
    'market-host': { type: 'string' },
    'chain-rpc-url': { type: 'string' },
    'web-api-host': { type: 'string' },
    'image-hosts': { type: 'string' },
    'test-build': { type: 'boolean', default: false },
  },
});
const out = values.out;
mkdirSync(out, { recursive: true });

const defines = {
  __QUILL_MARKET_HOST__: JSON.stringify(values['market-host']),
  __QUILL_CHAIN_RPC_URL__: JSON.stringify(values['chain-rpc-url']),
  __QUILL_WEB_API_HOST__: JSON.stringify(values['web-api-host']),
  __QUILL_IMAGE_HOSTS__: JSON.stringify((values['image-hosts'] ?? '').split(',')),
  __QUILL_TEST_BUILD__: JSON.stringify(values['test-build']),
};
const common = { bundle: true, define: defines, target: 'es2022', legalComments: 'none', logLevel: 'warning' };

await Promise.all([
  // Scripts injected into the remote market page run before its own scripts, as classic scripts.
  build({ ...common, entryPoints: [join(here, 'bridge.js')], format: 'iife', outfile: join(out, 'bridge.js') }),
  build({ ...common, entryPoints: [join(here, 'metrics.js')], format: 'iife', outfile: join(out, 'metrics.js') }),
  // Test builds serve a stand-in wallet page that answers as the tests tell it.
  build({
    ...common,
    entryPoints: [join(here, values['test-build'] ? 'wallet/standin/main.js' : 'wallet/main.js')],
    format: 'esm',
    outfile: join(out, 'wallet.js'),
  }),
  build({ ...common, entryPoints: [join(here, 'updater/updater.js')], format: 'esm', outfile: join(out, 'updater.js') }),
]);

const copies = [
  ['wallet/wallet.html', 'wallet.html'],
  ['wallet/wallet.css', 'wallet.css'],
  ['wallet/market-wallet.css', 'market-wallet.css'],
  ['wallet/cat.svg', 'cat.svg'],
  ['updater/updater.html', 'updater.html'],
  ['updater/updater.css', 'updater.css'],
];
for (const [from, to] of copies) copyFileSync(join(here, from), join(out, to));

// The brand fonts are not ours to ship; open-licensed DejaVu faces from Debian stand in.
copyFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', join(out, 'Supreme.ttf'));
copyFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', join(out, 'ClashDisplay.ttf'));
