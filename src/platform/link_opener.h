#pragma once

#include <string>

namespace quill::platform {

// Hands an address to the desktop's default browser; failures are ignored.
void open_in_browser(const std::string& url);

}  // namespace quill::platform
