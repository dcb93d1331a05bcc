#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quill::shell {

// One compiled-in page asset, brotli-compressed.
struct CompressedAsset {
  std::string_view path;
  std::string_view mime_type;
  std::span<const unsigned char> brotli_bytes;
};

// Generated at build time from the bundled pages as web/assets.json lists them.
extern const std::span<const CompressedAsset> kAssetTable;
// Hash sources of the scripts that web/assets.json names for the policy, in its order.
extern const std::span<const std::string_view> kCspScriptHashes;

const CompressedAsset* find_asset(std::string_view path);
std::optional<std::string> decompress_asset(const CompressedAsset& asset);

}  // namespace quill::shell
