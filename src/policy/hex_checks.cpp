/*
 * Shape checks for hex text: addresses by a fixed length, data by an even length under a size cap.
 */
#include "policy/hex_checks.h"

#include <algorithm>
#include <cstddef>

namespace quill::policy {
namespace {

constexpr size_t kAddressLength = 42;
// 525,312 bytes of data; at two digits a byte, plus "0x", that is 1,050,626 characters.
constexpr size_t kMaxHexDataBytes = 512 * 1024 + 1024;
constexpr size_t kMaxHexDataLength = 2 + 2 * kMaxHexDataBytes;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_prefixed_hex(std::string_view text) {
  return text.starts_with("0x") && std::all_of(text.begin() + 2, text.end(), is_hex_digit);
}

}  // namespace

bool is_address(std::string_view text) {
  return text.size() == kAddressLength && is_prefixed_hex(text);
}

// "0x" alone, of size 2, passes as empty data.
bool is_hex_data(std::optional<std::string_view> text) {
  return text && text->size() >= 2 && text->size() <= kMaxHexDataLength && text->size() % 2 == 0 &&
         is_prefixed_hex(*text);
}

}  // namespace quill::policy
