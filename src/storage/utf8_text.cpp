/*
 * Checks that bytes form well-formed UTF-8 by walking one sequence at a time. The lead byte fixes
 * the sequence length and the allowed range of the first continuation byte, and every later
 * continuation byte must be 80 to BF.
 */
#include "storage/utf8_text.h"

#include <cstdint>

namespace quill::storage {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto byte = [&](std::size_t at) { return static_cast<uint8_t>(bytes[at]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    // C0, C1, stray continuation bytes 80 to BF and F5 to FF can never lead a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 80 80 fails because after E0 the next byte must be at least A0; ED A0 80, a surrogate,
      // fails because after ED it must be at most 9F.
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // A sequence cut off at the end of the input fails.
    if (i + length > bytes.size()) return false;
    if (byte(i + 1) < low || byte(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace quill::storage
