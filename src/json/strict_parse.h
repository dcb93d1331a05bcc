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

// The deepest nesting of arrays and objects the reader accepts: far more than any text this
// program reads needs (calls, results and manifests nest a handful of levels). Copying, writing,
// comparing and converting a value recurse once per level; at 128 levels they fit in a 256 KiB
// stack, a 32nd of a worker's or the main thread's.
inline constexpr std::size_t kMaxJsonDepth = 128;

// One step from the top-level value down to a nested one: an object key or an array index.
using JsonPathStep = std::variant<std::string, std::size_t>;

// Says, for a key repeated in the object at the given path, whether the later value replaces the
// earlier (as in a map) instead of being refused (as in a record).
using RepeatedKeyPolicy =
    std::function<bool(std::span<const JsonPathStep> object_path, std::string_view key)>;

// Parses one JSON text strictly: a key repeated inside an object is refused unless the policy
// lets that object repeat keys, nesting deeper than kMaxJsonDepth is refused, and nothing but
// space, tab, line feed or carriage return may surround the top-level value. Numbers with a
// fraction or an exponent, and integers outside the 64-bit ranges, are kept as floating point so
// that the scalar readers can refuse them. Json is nlohmann::json (members sorted) or
// nlohmann::ordered_json (members in the order of the text).
template <class Json = nlohmann::json>
Result<Json> parse_strict_json(std::string_view text,
                               const RepeatedKeyPolicy& keys_may_repeat = {});

extern template Result<nlohmann::json> parse_strict_json(std::string_view,
                                                         const RepeatedKeyPolicy&);
extern template Result<nlohmann::ordered_json> parse_strict_json(std::string_view,
                                                                 const RepeatedKeyPolicy&);

// The reader's refusal of a repeated key.
std::string repeated_key_error(std::string_view key);

}  // namespace quill::json
