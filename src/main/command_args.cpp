/*
 * Reads single arguments of a shell call for the command frames. find_value looks first in the
 * call's unreadable arguments, then in its argument object. required_value turns absence into the
 * missing-key error. The typed readers convert the value to nlohmann::json, pass it to a scalar
 * reader, and wrap any refusal with invalid_args_message, so every failure names the key and the
 * command.
 */
#include "main/command_args.h"

#include <charconv>

#include "json/scalar_readers.h"

namespace quill::commands {
namespace {

// The value under the key, null when it is absent, or the error of an argument that could not be
// read.
Result<const nlohmann::ordered_json*> find_value(const shell::Invocation& call,
                                                 std::string_view key) {
  // An argument that could not be read is refused even when args also holds that key.
  if (auto unreadable = call.unreadable_args.find(std::string(key));
      unreadable != call.unreadable_args.end()) {
    return invalid_args_message(call, key, unreadable->second);
  }
  // Args that are not an object, such as null or an array, count as having every key absent.
  if (!call.args.is_object()) return nullptr;
  auto found = call.args.find(std::string(key));
  // The pointer points into call.args and is valid only while the call lives.
  return found == call.args.end() ? nullptr : &*found;
}

}  // namespace

std::string invalid_args_message(const shell::Invocation& call, std::string_view key,
                                 std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + call.command +
         "`: " + std::string(reason);
}

Result<const nlohmann::ordered_json*> required_value(const shell::Invocation& call,
                                                     std::string_view key) {
  QUILL_TRY(value, find_value(call, key));
  if (value == nullptr) {
    // Key "id" on command "x" gives "invalid args `id` for command `x`: command x missing required
    // key id".
    return invalid_args_message(
        call, key, "command " + call.command + " missing required key " + std::string(key));
  }
  return value;
}

Result<std::string> text_arg(const shell::Invocation& call, std::string_view key) {
  return required_arg(call, key, json::read_string);
}

Result<bool> bool_arg(const shell::Invocation& call, std::string_view key) {
  return required_arg(call, key, json::read_bool);
}

Result<uint64_t> u64_arg(const shell::Invocation& call, std::string_view key) {
  return required_arg(call, key, json::read_u64);
}

// Only presence is checked, so an explicit null is returned as a value.
Result<nlohmann::ordered_json> json_arg(const shell::Invocation& call, std::string_view key) {
  QUILL_TRY(value, required_value(call, key));
  return *value;
}

Result<std::optional<std::string>> optional_text_arg(const shell::Invocation& call,
                                                     std::string_view key) {
  QUILL_TRY(value, find_value(call, key));
  // A key that is present but holds null counts the same as an absent key.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  QUILL_TRY(text, with_arg_context(call, key, json::read_string(nlohmann::json(*value))));
  return std::optional<std::string>(std::move(text));
}

Result<std::optional<nlohmann::ordered_json>> optional_json_arg(const shell::Invocation& call,
                                                                std::string_view key) {
  QUILL_TRY(value, find_value(call, key));
  if (value == nullptr || value->is_null()) return std::optional<nlohmann::ordered_json>();
  return std::optional<nlohmann::ordered_json>(*value);
}

Result<std::optional<WalletError>> wallet_error_arg(const shell::Invocation& call,
                                                    std::string_view key) {
  QUILL_TRY(value, find_value(call, key));
  // An absent key passes nullptr, while a present null passes a null value; the deserializer
  // decides what each means.
  if (value == nullptr) return with_arg_context(call, key, deserialize_wallet_error(nullptr));
  const nlohmann::json failure(*value);
  return with_arg_context(call, key, deserialize_wallet_error(&failure));
}

Result<std::shared_ptr<shell::Channel>> channel_arg(const shell::Invocation& call,
                                                    std::string_view key) {
  QUILL_TRY(value, required_value(call, key));
  const nlohmann::ordered_json& channel = *value;
  // The channel value must be shell::kChannelPrefix followed by decimal digits; the digits give
  // the id passed to open_channel.
  uint64_t id = 0;
  if (channel.is_string()) {
    const auto& text = channel.get_ref<const std::string&>();
    if (text.starts_with(shell::kChannelPrefix)) {
      const char* begin = text.data() + shell::kChannelPrefix.size();
      const char* end = text.data() + text.size();
      auto [last, error] = std::from_chars(begin, end, id);
      // The digits must be non-empty, must fit in 64 bits and must run to the end of the text, and
      // the call must be able to open channels; any miss falls to the refusal below.
      if (error == std::errc() && last == end && begin != end && call.open_channel) {
        return call.open_channel(id);
      }
    }
  }
  // dump() shows the raw value, so a number or an object is also named in the refusal.
  return invalid_args_message(call, key,
                              "invalid channel value `" + channel.dump() +
                                  "`, expected a string in the `" +
                                  std::string(shell::kChannelPrefix) + "ID` format");
}

}  // namespace quill::commands
