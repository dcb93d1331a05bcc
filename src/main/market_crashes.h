#pragma once

#include <chrono>
#include <optional>

namespace quill::market {

// A market page whose web process ended is loaded again at once, unless the previous end was less
// than this long before: then the user decides, so a page that keeps crashing is not reloaded in
// a loop.
inline constexpr std::chrono::seconds kCrashReloadPause{60};

class MarketCrashes {
 public:
  // Records an end of the market page's web process; answers whether to reload the page at once.
  bool reload_after_crash(std::chrono::steady_clock::time_point now);

 private:
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace quill::market
