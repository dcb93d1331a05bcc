#pragma once

#include <optional>
#include <string_view>

namespace quill::policy {

// "0x" and exactly 40 hexadecimal digits of either case; no checksum is verified.
bool is_address(std::string_view text);

// "0x" and an even number of hexadecimal digits, at most 525,312 bytes of data. Absent (the JSON
// value was not a string) fails.
bool is_hex_data(std::optional<std::string_view> text);

}  // namespace quill::policy
