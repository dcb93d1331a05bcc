#pragma once

#include <cstdint>

#include "updates/update_host.h"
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

// Lays the market and banner web views out from the window and the update and popover state.
// Every failure is silent.
void place_update_banner(Updates& updates, UpdateShell& shell, BrokerGate& broker);

}  // namespace quill::updates
