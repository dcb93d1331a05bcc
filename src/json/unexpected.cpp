/*
 * Builds the phrases that error texts use to name a JSON value that was not the kind expected.
 * describe_unexpected picks a phrase by the value's type, writing floats with format_float and
 * strings with quote_string, and invalid_type joins that phrase with the expected kind.
 */
#include "json/unexpected.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace quill::json {
namespace {

// Shortest round-trip digits without an exponent, always with a decimal point.
std::string format_float(double value) {
  // 512 characters hold the longest fixed-notation double: about 309 integer digits for the
  // largest, or "0." and 323 zeros before the last digit for the smallest subnormal.
  std::array<char, 512> buffer{};
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  // If to_chars fails, to_string gives six fixed decimals instead of the shortest digits.
  std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::to_string(value);
  // to_chars writes 2.0 as "2", so ".0" is appended to give "2.0", which keeps a float from
  // reading as an integer.
  if (text.find('.') == std::string::npos) {
    text += ".0";
  }
  return text;
}

std::string quote_string(const std::string& value) {
  std::string text = "\"";
  // Unsigned bytes keep 0x80 and above out of the control-character test, so UTF-8 sequences pass
  // through unchanged.
  for (unsigned char c : value) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          std::array<char, 12> escaped{};
          std::snprintf(escaped.data(), escaped.size(), "\\u{%x}", c);
          text += escaped.data();
        } else {
          text += static_cast<char>(c);
        }
    }
  }
  return text + "\"";
}

}  // namespace

std::string describe_unexpected(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Unsigned and signed integers are read separately, so 18446744073709551615 prints exactly
    // instead of wrapping to a negative number.
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      return "string " + quote_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
    case nlohmann::json::value_t::null:
    // Null and discarded fall out of the switch to the "null" return below.
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "null";
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

}  // namespace quill::json
