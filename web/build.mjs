// Bundles the pages into the dist directory from which the asset table is made.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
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
};
// Minified: the wallet's script is parsed and compiled when it first opens, before its first
// screen.
const common = { bundle: true, minify: true, define: defines, target: 'es2022', legalComments: 'none', logLevel: 'warning' };

// Which entry points are bundled, which files are copied and how the table names them.
const assets = JSON.parse(readFileSync(join(here, 'assets.json'), 'utf8'));

// Scripts injected into the remote market page run before its own scripts, as classic scripts
// (iife); the local pages load theirs as modules (esm). Test builds also bundle a bundle's stand-in
// entry into standin/: a wallet page that answers as the broker tests tell it, served by the
// test-only stand-in program's asset table in place of the real page.
const builds = assets.bundles.map(({ entry, format, file }) => ({ entry, format, file }));
if (values['test-build']) {
  for (const { standin_entry, format, file } of assets.bundles) {
    if (standin_entry) builds.push({ entry: standin_entry, format, file: join('standin', file) });
  }
}
await Promise.all(
  builds.map(({ entry, format, file }) =>
    build({ ...common, entryPoints: [join(here, entry)], format, outfile: join(out, file) }),
  ),
);

for (const copy of assets.copies) copyFileSync(join(here, copy.from), join(out, copy.file));
// The brand fonts are not ours to ship; open-licensed DejaVu faces from Debian stand in.
for (const copy of assets.system_copies) copyFileSync(copy.from, join(out, copy.file));
