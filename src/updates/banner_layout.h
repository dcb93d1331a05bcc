#pragma once

#include <cstdint>

#include "command/geometry.h"
#include "updates/updates.h"

namespace quill::updates {

inline constexpr double kBannerLogicalHeight = 76.0;
// The banner's height when it is created, before the first layout.
inline constexpr int kInitialBannerHeight = 76;

struct BannerLayout {
  PhysicalBounds market;
  PhysicalBounds banner;
};

// The banner's height in physical pixels: trunc(76 × scale), clamped to 32 bits.
std::uint32_t banner_height(double scale_factor);

// The market view above a shown banner; a hidden banner keeps its place just below the inner area.
BannerLayout compute_banner_layout(PhysicalSize inner, double scale_factor, bool shown);

// Whether the update state asks for the banner: an update is pending and was not dismissed.
bool update_banner_wanted(Updates& updates);

}  // namespace quill::updates
