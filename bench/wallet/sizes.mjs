// wallet.js as the build made it, against all of viem bundled by esbuild with the same settings
// (every entry of its package exports that a page could import): raw and brotli bytes, as JSON.
// Argument: the built wallet.js.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');
const { build } = createRequire(join(web, 'package.json'))('esbuild');
const viem_package = JSON.parse(readFileSync(join(web, 'node_modules', 'viem', 'package.json'), 'utf8'));
// Each subpath once; a star export of several entries would drop the names they share.
const entries = Object.keys(viem_package.exports).filter((key) => key !== './package.json' && !key.includes('*'));
const contents = entries
  .map((key, index) => `export * as e${index} from ${JSON.stringify(`viem${key.slice(1)}`)};`)
  .join('\n');
const bundled = await build({
  stdin: { contents, resolveDir: web, loader: 'js' },
  bundle: true,
  format: 'esm',
  target: 'es2022',
  legalComments: 'none',
  // The node-only entries' built-in modules stay out, as a page could not load them.
  external: ['node:*'],
  write: false,
  logLevel: 'error',
});

const sizes = (bytes) => ({
  raw: bytes.length,
  brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
});
process.stdout.write(
  JSON.stringify({
    wallet: sizes(readFileSync(process.argv[2])),
    viem: { entries: entries.length, ...sizes(bundled.outputFiles[0].contents) },
  }),
);
