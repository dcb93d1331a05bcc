#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::json {

// Readers of single values for command arguments and record fields. Errors name the value and
// the expected type, e.g. "invalid type: floating point `1.5`, expected u64" or
// "invalid value: integer `-1`, expected u64".

// A whole number from 0 to 2^64 - 1 written without fraction or exponent.
Result<std::uint64_t> read_u64(const nlohmann::json& value);
Result<std::uint32_t> read_u32(const nlohmann::json& value);
Result<std::int32_t> read_i32(const nlohmann::json& value);
// Any JSON number.
Result<double> read_f64(const nlohmann::json& value);
Result<bool> read_bool(const nlohmann::json& value);
Result<std::string> read_string(const nlohmann::json& value);
// Like read_string, but moves the text out of `value` instead of copying it.
Result<std::string> take_string(nlohmann::json& value);

}  // namespace quill::json
