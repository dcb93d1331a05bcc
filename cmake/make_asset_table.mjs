// Writes the compiled-in asset table that web/assets.json describes: each built page file
// brotli-compressed, and the SHA-256 hash sources of its scripts for the local pages' content
// security policy. With --standin it writes the stand-in program's table instead: each bundle that
// has a stand-in entry is served from its stand-in build (dist/standin/).
import { readFileSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { brotliCompressSync, constants } from 'node:zlib';
import { join } from 'node:path';

const [list, dist, output, mode] = process.argv.slice(2);
const { bundles, table, script_hashes: hashed } = JSON.parse(readFileSync(list, 'utf8'));
const standins = new Set(mode === '--standin' ? bundles.filter((b) => b.standin_entry).map((b) => b.file) : []);
const built = (file) => readFileSync(standins.has(file) ? join(dist, 'standin', file) : join(dist, file));

const arrays = new Map(); // file -> C++ array name; identical files share one array
let out = '// Generated from the bundled pages; do not edit.\n#include "shell/asset_table.h"\n\n';
out += 'namespace quill::shell {\nnamespace {\n\n';
for (const { file } of table) {
  if (arrays.has(file)) continue;
  const name = `k${file.replace(/[^A-Za-z0-9]/g, '_')}`;
  arrays.set(file, name);
  const compressed = brotliCompressSync(built(file), {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
  });
  const bytes = [];
  for (let i = 0; i < compressed.length; i += 24) {
    bytes.push('  ' + Array.from(compressed.subarray(i, i + 24)).join(',') + ',');
  }
  out += `constexpr unsigned char ${name}[] = {\n${bytes.join('\n')}\n};\n\n`;
}
out += 'constexpr CompressedAsset kAssets[] = {\n';
for (const { path, type, file } of table) {
  out += `    {"${path}", "${type}", ${arrays.get(file)}},\n`;
}
out += '};\n\n';
out += 'constexpr std::string_view kScriptHashes[] = {\n';
for (const file of hashed) {
  const digest = createHash('sha256').update(built(file)).digest('base64');
  out += `    "'sha256-${digest}'",\n`;
}
out += '};\n\n}  // namespace\n\n';
out += 'const std::span<const CompressedAsset> kAssetTable = kAssets;\n';
out += 'const std::span<const std::string_view> kCspScriptHashes = kScriptHashes;\n\n';
out += '}  // namespace quill::shell\n';
writeFileSync(output, out);
