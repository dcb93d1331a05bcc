/*
 * Tests DownloadProgress::add_chunk, which adds each chunk to a running total and returns a push
 * only when the whole percentage changes. The outer optional of Push is empty when nothing is
 * pushed, and its inner optional is empty when the push carries no percentage.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "updates/download_progress.h"

namespace quill::updates {
namespace {

using Push = std::optional<std::optional<std::uint8_t>>;
constexpr std::optional<std::uint8_t> kNull = std::nullopt;

TEST(DownloadProgress, PushesOnlyChangedWholePercentages) {
  const struct {
    const char* name;
    std::optional<std::uint64_t> announced;
    std::vector<std::uint64_t> chunks;
    // Expected results, one per chunk; an empty Push means that chunk pushed nothing.
    std::vector<Push> pushes;
  } cases[] = {
      {"three chunks of 1000", 1000, {300, 300, 400}, {30, 60, 100}},
      {"no length", std::nullopt, {300, 300, 400}, {Push{}, Push{}, Push{}}},
      {"length 0", 0, {10, 10}, {Push{}, Push{}}},
      {"more than announced", 100, {50, 60, 70}, {50, 100, Push{}}},
      {"below one percent", 1000, {1, 1, 8}, {0, Push{}, 1}},
      {"saturated product", UINT64_MAX, {UINT64_MAX / 2, UINT64_MAX}, {1, Push{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadProgress progress;
    std::vector<Push> pushes;
    // A fresh DownloadProgress for each case, so earlier totals never leak into the next case.
    for (auto chunk : c.chunks) pushes.push_back(progress.add_chunk(chunk, c.announced));
    EXPECT_EQ(pushes, c.pushes);
  }
}

TEST(DownloadProgress, NoneAfterANumberIsAChange) {
  DownloadProgress progress;
  EXPECT_EQ(progress.add_chunk(10, 100), Push{10});
  // Losing the length after a known 10% pushes a null percentage, because null differs from the
  // last value.
  EXPECT_EQ(progress.add_chunk(10, std::nullopt), Push{kNull});
}

}  // namespace
}  // namespace quill::updates
