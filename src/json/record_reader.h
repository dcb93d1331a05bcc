#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::json {

// Reads a record written either as an object (every field required, any order, no other key)
// or as an array of exactly fields.size() values in field order. Returns the field values in
// field order; they point into `value`. Errors: "missing field `f`", "unknown field `x`,
// expected one of `a`, `b`", "invalid length 6, expected struct Name with 7 elements",
// "invalid length 8, expected fewer elements in array", "invalid type: ..., expected struct Name".
Result<std::vector<const nlohmann::json*>> read_record(const nlohmann::json& value,
                                                       std::string_view record_name,
                                                       std::span<const std::string_view> fields);

// The same for a document the caller owns, so that field values can be moved out of it.
Result<std::vector<nlohmann::json*>> read_mutable_record(nlohmann::json& value,
                                                         std::string_view record_name,
                                                         std::span<const std::string_view> fields);

}  // namespace quill::json
