/*
 * Finds compiled-in assets by exact path and inflates one brotli stream into a string.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

namespace quill::shell {

// This is a linear scan that returns the first exact match, or nullptr for an unknown path.
const CompressedAsset* find_asset(std::string_view path) {
  for (const auto& asset : kAssetTable) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::optional<std::string> decompress_asset(const CompressedAsset& asset) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (decoder == nullptr) return std::nullopt;
  std::string out;
  size_t available_in = asset.brotli_bytes.size();
  const uint8_t* next_in = asset.brotli_bytes.data();
  // The loop starts as NEEDS_MORE_OUTPUT so that it runs at least once. Each pass appends up to 16
  // KiB, and the loop stops on success, on error, or on NEEDS_MORE_INPUT, since all input is given
  // at once.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[16384];
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(decoder);
  // On a truncated or corrupt stream, the partial output is dropped.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace quill::shell
