/*
 * Keeps the previous crash time: a first crash, or one at least 60 seconds after the previous one,
 * allows an immediate reload.
 */
#include "main/market_crashes.h"

#include <utility>

namespace quill::market {

bool MarketCrashes::reload_after_crash(std::chrono::steady_clock::time_point now) {
  auto previous = std::exchange(last_, now);
  return !previous || now - *previous >= kCrashReloadPause;
}

}  // namespace quill::market
