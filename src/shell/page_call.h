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

// The members of a call that say who asks for what: its id and its command.
struct PageCallHead {
  nlohmann::ordered_json id;
  std::string command;
};

// How much of a call too long to be read whole is read for its head.
inline constexpr std::size_t kCallHeadLength = 1024;

// Reads the id and the command from the start of a call's text, as the page's transport writes
// them, before its arguments: {"id": a scalar, "command": a string, ...}. A head that does not
// start so, or repeats either key before both are read, cannot be read.
Result<PageCallHead> read_page_call_head(std::string_view start);

}  // namespace quill::shell
