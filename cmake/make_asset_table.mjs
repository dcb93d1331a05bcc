// Writes the compiled-in asset table: each built page file brotli-compressed, and the SHA-256
// hash sources of the four scripts for the local pages' content security policy.
import { readFileSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { brotliCompressSync, constants } from 'node:zlib';
import { join } from 'node:path';

const [dist, output] = process.argv.slice(2);

const assets = [
  ['/wallet.html', 'text/html', 'wallet.html'],
  ['/index.html', 'text/html', 'wallet.html'],
  ['/wallet.js', 'text/javascript', 'wallet.js'],
  ['/wallet.css', 'text/css', 'wallet.css'],
  ['/market-wallet.css', 'text/css', 'market-wallet.css'],
  ['/cat.svg', 'image/svg+xml', 'cat.svg'],
  ['/Supreme.ttf', 'font/ttf', 'Supreme.ttf'],
  ['/ClashDisplay.ttf', 'font/ttf', 'ClashDisplay.ttf'],
  ['/updater.html', 'text/html', 'updater.html'],
  ['/updater.js', 'text/javascript', 'updater.js'],
  ['/updater.css', 'text/css', 'updater.css'],
  ['/bridge.js', 'text/javascript', 'bridge.js'],
  ['/metrics.js', 'text/javascript', 'metrics.js'],
];
const hashed = ['updater.js', 'metrics.js', 'wallet.js', 'bridge.js'];

const arrays = new Map(); // file -> C++ array name; identical files share one array
let out = '// Generated from the bundled pages; do not edit.\n#include "shell/asset_table.h"\n\n';
out += 'namespace quill::shell {\nnamespace {\n\n';
for (const [, , file] of assets) {
  if (arrays.has(file)) continue;
  const name = `k${file.replace(/[^A-Za-z0-9]/g, '_')}`;
  arrays.set(file, name);
  const compressed = brotliCompressSync(readFileSync(join(dist, file)), {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
  });
  const bytes = [];
  for (let i = 0; i < compressed.length; i += 24) {
    bytes.push('  ' + Array.from(compressed.subarray(i, i + 24)).join(',') + ',');
  }
  out += `constexpr unsigned char ${name}[] = {\n${bytes.join('\n')}\n};\n\n`;
}
out += '}  // namespace\n\n';
out += 'const std::array<CompressedAsset, 13> kAssetTable = {{\n';
for (const [key, mime, file] of assets) {
  out += `    {"${key}", "${mime}", ${arrays.get(file)}},\n`;
}
out += '}};\n\n';
out += 'const std::array<std::string_view, 4> kCspScriptHashes = {\n';
for (const file of hashed) {
  const digest = createHash('sha256').update(readFileSync(join(dist, file))).digest('base64');
  out += `    "'sha256-${digest}'",\n`;
}
out += '};\n\n}  // namespace quill::shell\n';
writeFileSync(output, out);
