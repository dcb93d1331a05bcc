/*
 * Keeps a running byte count and the last reported percentage for one download. Each chunk either
 * yields a new value to push or nothing.
 */
#include "updates/download_progress.h"

#include <algorithm>
#include <limits>

namespace quill::updates {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Saturates rather than wrapping, so the count never falls back.
  return a > kMax - b ? kMax : a + b;
}

std::uint64_t saturating_times_100(std::uint64_t a) { return a > kMax / 100 ? kMax : a * 100; }

}  // namespace

std::optional<std::optional<std::uint8_t>> DownloadProgress::add_chunk(
    std::uint64_t chunk_bytes, std::optional<std::uint64_t> announced) {
  downloaded_ = saturating_add(downloaded_, chunk_bytes);
  std::optional<std::uint8_t> progress;
  if (announced && *announced != 0) {
    const std::uint64_t percent =
        std::min<std::uint64_t>(saturating_times_100(downloaded_) / *announced, 100);
    progress = static_cast<std::uint8_t>(percent);
  }
  // The outer empty means unchanged. A switch from a known length to an unknown one yields an
  // inner empty once, while the first chunk of unknown length yields nothing, since both are
  // empty.
  if (progress == last_progress_) return std::nullopt;
  last_progress_ = progress;
  return progress;
}

}  // namespace quill::updates
