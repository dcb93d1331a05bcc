#pragma once

#include <string>
#include <string_view>

namespace quill {

// Local pages are served from the compiled-in asset table as quill://localhost/<path>.
inline constexpr std::string_view kLocalScheme = "quill";
inline constexpr std::string_view kLocalHost = "localhost";

inline constexpr std::string_view kWalletPagePath = "/wallet.html";
inline constexpr std::string_view kUpdaterPagePath = "/updater.html";

// quill://localhost followed by the path.
inline std::string local_page_url(std::string_view path) {
  return std::string(kLocalScheme) + "://" + std::string(kLocalHost) + std::string(path);
}

}  // namespace quill
