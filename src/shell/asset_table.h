#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quill::shell {

// One compiled-in page asset, brotli-compressed; the generated asset table holds thirteen.
struct CompressedAsset {
  std::string_view path;
  std::string_view mime_type;
  std::span<const unsigned char> brotli_bytes;
};

// Generated at build time from the bundled pages.
extern const std::array<CompressedAsset, 13> kAssetTable;
// Hash sources of /updater.js, /metrics.js, /wallet.js, /bridge.js in that order.
extern const std::array<std::string_view, 4> kCspScriptHashes;

const CompressedAsset* find_asset(std::string_view path);
std::optional<std::string> decompress_asset(const CompressedAsset& asset);

}  // namespace quill::shell
