#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::shell {

// One call as a page's transport sends it: {"id", "command", "args"}.
struct PageCall {
  // Any JSON value; the reply carries it back.
  nlohmann::ordered_json id;
  std::string command;
  // Ordered, so that values passed through (parameters, results) keep their member order.
  nlohmann::ordered_json args;
  // Arguments inside which a key repeats, with the reader's reason; they cannot be read.
  std::map<std::string, std::string> unreadable_args;
};

// Reads a call's text with the strict JSON reader, so nesting is bounded by its depth limit. A key
// repeated inside an argument makes only that argument unreadable; anywhere else, and every other
// fault of the text, makes the call unreadable.
Result<PageCall> read_page_call(std::string_view text);

}  // namespace quill::shell
