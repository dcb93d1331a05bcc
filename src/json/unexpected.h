#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quill::json {

// Names a JSON value the way the reader's error texts do: boolean `true`, integer `5`,
// floating point `1.5`, string "abc", null, sequence, map.
std::string describe_unexpected(const nlohmann::json& value);

// "invalid type: <value>, expected <expected>"
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace quill::json
