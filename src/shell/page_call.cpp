#include "shell/page_call.h"

#include <span>
#include <utility>
#include <variant>

#include "base/try.h"
#include "json/strict_parse.h"

namespace quill::shell {
namespace {

// Lets a key repeat inside the call's arguments and notes the argument it repeats in.
bool note_repeat_in_argument(std::map<std::string, std::string>& unreadable,
                             std::span<const json::JsonPathStep> object_path,
                             std::string_view key) {
  if (object_path.empty()) return false;
  const auto* top = std::get_if<std::string>(&object_path[0]);
  if (top == nullptr || *top != "args") return false;
  if (object_path.size() == 1) {
    unreadable.try_emplace(std::string(key), json::repeated_key_error(key));
    return true;
  }
  const auto* argument = std::get_if<std::string>(&object_path[1]);
  if (argument == nullptr) return false;  // arguments in an array are read by no command
  unreadable.try_emplace(*argument, json::repeated_key_error(key));
  return true;
}

}  // namespace

Result<PageCall> read_page_call(std::string_view text) {
  PageCall call;
  auto note_repeat = [&call](std::span<const json::JsonPathStep> object_path,
                             std::string_view key) {
    return note_repeat_in_argument(call.unreadable_args, object_path, key);
  };
  QUILL_TRY(document, json::parse_strict_json<nlohmann::ordered_json>(text, note_repeat));
  if (!document.is_object()) return fail(std::string("a call is a JSON object"));
  auto command = document.find("command");
  if (command == document.end() || !command->is_string()) {
    return fail(std::string("a call names its command as a string"));
  }
  call.command = std::move(command->get_ref<std::string&>());
  if (auto id = document.find("id"); id != document.end()) call.id = std::move(*id);
  if (auto args = document.find("args"); args != document.end()) {
    call.args = std::move(*args);
  } else {
    call.args = nlohmann::ordered_json::object();
  }
  return call;
}

}  // namespace quill::shell
