#pragma once

#include <string_view>

namespace quill {

// The labels of the three web views; every view lives in the window labelled `market`.
inline constexpr std::string_view kMarketLabel = "market";
inline constexpr std::string_view kWalletLabel = "wallet";
inline constexpr std::string_view kUpdaterLabel = "updater";

}  // namespace quill
