#include <gtest/gtest.h>

#include "main/market_crashes.h"

namespace quill::market {
namespace {

using namespace std::chrono_literals;

TEST(MarketCrashes, ReloadsOnceAMinuteAndLeavesTheRestToTheUser) {
  MarketCrashes crashes;
  auto start = std::chrono::steady_clock::now();
  struct Case {
    std::chrono::steady_clock::duration at;
    bool reload;
  };
  // Each crash counts from the one before it, whether or not that one reloaded.
  for (const auto& c :
       std::vector<Case>{{0s, true}, {59s, false}, {89s, false}, {149s, true}, {209s, true}}) {
    EXPECT_EQ(crashes.reload_after_crash(start + c.at), c.reload)
        << std::chrono::duration_cast<std::chrono::seconds>(c.at).count() << " s";
  }
}

}  // namespace
}  // namespace quill::market
