#pragma once

#include <string_view>

namespace quill::shell {

// Local pages are served from the compiled-in asset table as quill://localhost/<path>.
inline constexpr std::string_view kLocalScheme = "quill";
inline constexpr std::string_view kLocalHost = "localhost";

}  // namespace quill::shell
