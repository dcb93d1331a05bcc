/*
 * Reads single JSON values for command arguments and record fields, checking the kind first and
 * the range second. A value of the wrong kind gives an "invalid type" error, and a whole number
 * outside the target range gives an "invalid value" error. read_integer serves all three integer
 * readers.
 */
#include "json/scalar_readers.h"

#include <limits>

#include "json/unexpected.h"

namespace quill::json {
namespace {

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

// Reads an integer that must lie in T's range.
template <class T>
Result<T> read_integer(const nlohmann::json& value, std::string_view expected) {
  // Non-negative whole numbers are stored unsigned and compared against T's maximum as u64. For
  // example, 3000000000 read as i32 exceeds 2147483647 and fails.
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return fail(invalid_value(value, expected));
    }
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    // Parsed text gives negative numbers and "-0" here; values built in code may be any integer.
    const std::int64_t number = value.get<std::int64_t>();
    // For an unsigned T, any negative value fails the number >= 0 test, so -1 read as u32 fails.
    // For i32, -2147483649 falls below the minimum.
    const bool fits =
        std::numeric_limits<T>::is_signed
            ? number >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                  number <= static_cast<std::int64_t>(std::numeric_limits<T>::max())
            : number >= 0 && static_cast<std::uint64_t>(number) <=
                                 static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (!fits) return fail(invalid_value(value, expected));
    return static_cast<T>(number);
  }
  // Floating-point values land here even when they are whole, so "2.0" is an invalid type for
  // every integer reader.
  return fail(invalid_type(value, expected));
}

}  // namespace

Result<std::uint64_t> read_u64(const nlohmann::json& value) {
  return read_integer<std::uint64_t>(value, "u64");
}

Result<std::uint32_t> read_u32(const nlohmann::json& value) {
  return read_integer<std::uint32_t>(value, "u32");
}

Result<std::int32_t> read_i32(const nlohmann::json& value) {
  return read_integer<std::int32_t>(value, "i32");
}

Result<double> read_f64(const nlohmann::json& value) {
  // Integers are accepted too and converted to double, so a u64 above 2^53 may round.
  if (!value.is_number()) {
    return fail(invalid_type(value, "f64"));
  }
  return value.get<double>();
}

Result<bool> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) {
    return fail(invalid_type(value, "a boolean"));
  }
  return value.get<bool>();
}

Result<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) {
    return fail(invalid_type(value, "a string"));
  }
  return value.get<std::string>();
}

Result<std::string> take_string(nlohmann::json& value) {
  if (!value.is_string()) {
    return fail(invalid_type(value, "a string"));
  }
  // The text is moved out, which leaves `value` holding a moved-from string.
  return std::move(value.get_ref<std::string&>());
}

}  // namespace quill::json
