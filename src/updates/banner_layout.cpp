/*
 * Computes the banner's height in physical pixels from the scale factor. It then splits the market
 * window's inner area into the market view and the banner strip below it. update_banner_wanted
 * reads the shared state that decides whether the strip is shown.
 */
#include "updates/banner_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quill::updates {

std::uint32_t banner_height(double scale_factor) {
  // For example, a scale of 1.5 gives 114 and a scale of 1.25 gives 95; fractions are dropped.
  const double height = std::trunc(kBannerLogicalHeight * scale_factor);
  // Every comparison with NaN is false, so zero, negative and NaN results all land here.
  if (!(height > 0)) return 0;  // also a NaN scale
  if (height >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(height);
}

BannerLayout compute_banner_layout(PhysicalSize inner, double scale_factor, bool shown) {
  // Bounds are the window system's ints; a height past them is as good as endless.
  const int banner = static_cast<int>(
      std::min<std::uint32_t>(banner_height(scale_factor), std::numeric_limits<int>::max()));
  int market = inner.height;
  // For example, an inner height of 800 at scale 2 gives a 152 banner at y 648 and a market height
  // of 648. When hidden, the market keeps all 800 and the banner sits at y 800. A banner taller
  // than the window leaves the market at height 0.
  if (shown) market = banner > inner.height ? 0 : inner.height - banner;
  return BannerLayout{PhysicalBounds{0, 0, inner.width, market},
                      PhysicalBounds{0, market, inner.width, banner}};
}

bool update_banner_wanted(Updates& updates) {
  // The caller must not already hold the Updates mutex, since std::mutex is not recursive.
  return updates.with_state(
      [](const UpdateState& state) { return state.pending_update && !state.dismissed; });
}

}  // namespace quill::updates
