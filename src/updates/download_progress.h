#pragma once

#include <cstdint>
#include <optional>

namespace quill::updates {

// Turns the download's chunks into whole percentages and reports only changes.
class DownloadProgress {
 public:
  // Counts a chunk; gives the progress to push when it differs from the last one pushed (none
  // when the length is unknown or 0), or nothing when it is unchanged.
  std::optional<std::optional<std::uint8_t>> add_chunk(std::uint64_t chunk_bytes,
                                                       std::optional<std::uint64_t> announced);

 private:
  std::uint64_t downloaded_ = 0;
  std::optional<std::uint8_t> last_progress_;
};

}  // namespace quill::updates
