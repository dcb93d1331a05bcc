/*
 * Reads the text a page sends as a call. read_page_call parses the whole text with the strict
 * reader and hands it a callback; a key repeated inside "args" then only marks that argument
 * unreadable instead of failing the call. It then takes out command, id and args.
 * read_page_call_head runs a SAX parse with HeadReader, which accepts only a top-level object that
 * opens with id and command and stops the parse as soon as it has them, so the text may be cut off
 * anywhere after them.
 */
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
  // object_path leads to the object in which the key repeats. Returning false lets the strict
  // reader fail the whole call. For a repeat at the top level (say "command" twice) the path is
  // empty.
  if (object_path.empty()) return false;
  const auto* top = std::get_if<std::string>(&object_path[0]);
  if (top == nullptr || *top != "args") return false;
  // {"args":{"a":1,"a":2}} has the path ["args"] and the key "a", so argument "a" is marked.
  // try_emplace keeps the first reason when one argument repeats several keys.
  if (object_path.size() == 1) {
    unreadable.try_emplace(std::string(key), json::repeated_key_error(key));
    return true;
  }
  // {"args":{"x":{"k":1,"k":2}}} has the path ["args","x"], so argument "x" is marked with the
  // error that names "k".
  const auto* argument = std::get_if<std::string>(&object_path[1]);
  if (argument == nullptr) return false;  // arguments in an array are read by no command
  unreadable.try_emplace(*argument, json::repeated_key_error(key));
  return true;
}

// Takes the top-level "id" and "command" as they come and stops once it has both, or has the
// command when the arguments or the end follow (the id is optional); any nested value before
// them, any other key and any fault of the text end the read.
class HeadReader final : public nlohmann::ordered_json::json_sax_t {
 public:
  // The command alone is enough once the "args" key or the object's end is reached.
  // {"command":"x","args":{}} is done at "args", but {"args":{},"command":"x"} is not, because no
  // command came first.
  bool done() const { return has_command_ && (has_id_ || reached_args_ || ended_); }
  PageCallHead take() { return std::move(head_); }

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  bool string(string_t& value) override {
    if (expecting_ == Member::kCommand) {
      head_.command = std::move(value);
      has_command_ = true;
      expecting_ = Member::kNone;
      // Returning false stops the SAX parse, so nothing after a complete head is read. With the
      // command first and the id still to come, the parse goes on.
      return !done();
    }
    // A string is the id only when "id" was the last key. Under any other key it ends the read.
    return scalar(std::move(value));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    // Only the outermost object opens. An id given as an object, or any nested object, fails.
    if (opened_) return false;
    opened_ = true;
    return true;
  }
  bool key(string_t& key) override {
    // A second "id" or "command" falls through to here and ends the read. Marking "args" lets a
    // head with a command but no id count as done.
    if (key == "id" && !has_id_) {
      expecting_ = Member::kId;
      return true;
    }
    if (key == "command" && !has_command_) {
      expecting_ = Member::kCommand;
      return true;
    }
    reached_args_ = key == "args";
    return false;
  }
  bool end_object() override {
    // Returning false stops the parse even though the object is complete. {"command":"x"} is done
    // here.
    ended_ = true;
    return false;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Member { kNone, kId, kCommand };

  // Only the id may be a scalar. A number under "command" finds expecting_ set to kCommand and
  // ends the read.
  bool scalar(nlohmann::ordered_json value) {
    if (expecting_ != Member::kId) return false;
    head_.id = std::move(value);
    has_id_ = true;
    expecting_ = Member::kNone;
    return !done();
  }

  PageCallHead head_;
  Member expecting_ = Member::kNone;
  bool opened_ = false;
  bool has_id_ = false;
  bool has_command_ = false;
  bool reached_args_ = false;
  bool ended_ = false;
};

}  // namespace

Result<PageCallHead> read_page_call_head(std::string_view start) {
  HeadReader reader;
  // The parse's result is ignored because the reader stops it on purpose by returning false;
  // done() alone decides. Passing false as the last argument lets text remain after the stop.
  nlohmann::ordered_json::sax_parse(start, &reader, nlohmann::ordered_json::input_format_t::json,
                                    false);
  if (!reader.done()) return fail(std::string("a long call starts with its id and command"));
  return reader.take();
}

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
  // The command string is moved out of the document.
  call.command = std::move(command->get_ref<std::string&>());
  // Without an "id" member, call.id stays a null JSON value.
  if (auto id = document.find("id"); id != document.end()) call.id = std::move(*id);
  if (auto args = document.find("args"); args != document.end()) {
    call.args = std::move(*args);
  } else {
    // A call without "args" gets an empty object, so commands can look up their members without
    // first checking that args exist.
    call.args = nlohmann::ordered_json::object();
  }
  return call;
}

}  // namespace quill::shell
