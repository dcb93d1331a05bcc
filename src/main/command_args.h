#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/try.h"
#include "command/wallet_error.h"
#include "shell/invocation.h"

namespace quill::commands {

// Readers of one command argument. A failure is the frame's full error text:
// "invalid args `key` for command `name`: reason".
Result<std::string> text_arg(const shell::Invocation& call, std::string_view key);
Result<bool> bool_arg(const shell::Invocation& call, std::string_view key);
Result<uint64_t> u64_arg(const shell::Invocation& call, std::string_view key);
// Any JSON value, null included; the key must be present.
Result<nlohmann::ordered_json> json_arg(const shell::Invocation& call, std::string_view key);
// Absent or null gives no value.
Result<std::optional<std::string>> optional_text_arg(const shell::Invocation& call,
                                                     std::string_view key);
Result<std::optional<nlohmann::ordered_json>> optional_json_arg(const shell::Invocation& call,
                                                                std::string_view key);
Result<std::optional<WalletError>> wallet_error_arg(const shell::Invocation& call,
                                                    std::string_view key);
Result<std::shared_ptr<shell::Channel>> channel_arg(const shell::Invocation& call,
                                                    std::string_view key);

// The value under the key, or the missing-key error when it is absent.
Result<const nlohmann::ordered_json*> required_value(const shell::Invocation& call,
                                                     std::string_view key);
std::string invalid_args_message(const shell::Invocation& call, std::string_view key,
                                 std::string_view reason);

// A reader's refusal of the argument under the key as the frame's argument error.
template <class T>
Result<T> with_arg_context(const shell::Invocation& call, std::string_view key, Result<T> read) {
  if (!read) return fail(invalid_args_message(call, key, read.error()));
  return read;
}

// The required argument under the key, read by `reader` (one of the scalar readers, or any reader
// of a value that returns a Result). The readers work on nlohmann::json; a scalar converts at no
// real cost.
template <class Reader>
auto required_arg(const shell::Invocation& call, std::string_view key, Reader reader)
    -> decltype(reader(std::declval<const nlohmann::json&>())) {
  QUILL_TRY(value, required_value(call, key));
  return with_arg_context(call, key, reader(nlohmann::json(*value)));
}

}  // namespace quill::commands
