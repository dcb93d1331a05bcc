#pragma once

#include <span>

namespace quill::config {

// icons/32x32.png, compiled in.
std::span<const unsigned char> window_icon_png();

}  // namespace quill::config
