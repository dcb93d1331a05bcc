#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::json {

// One step from the top-level value down to a nested one: an object key or an array index.
using JsonPathStep = std::variant<std::string, std::size_t>;

// Says, for the object at the given path, whether a repeated key replaces the earlier value
// (as in a map) instead of being refused (as in a record).
using RepeatedKeyPolicy = std::function<bool(std::span<const JsonPathStep> object_path)>;

// Parses one JSON text strictly: a key repeated inside an object is refused unless the policy
// lets that object repeat keys, and nothing but space, tab, line feed or carriage return may
// surround the top-level value. Numbers with a fraction or an exponent, and integers outside the
// 64-bit ranges, are kept as floating point so that the scalar readers can refuse them.
Result<nlohmann::json> parse_strict_json(std::string_view text,
                                         const RepeatedKeyPolicy& keys_may_repeat = {});

}  // namespace quill::json
