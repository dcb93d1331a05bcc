#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/try.h"
#include "command/wallet_error.h"
#include "shell/app.h"
#include "shell/invocation.h"

namespace quill::commands {

// How a command call fails. The frame refuses a call whose state or arguments it cannot read with
// a text, which the page receives as a string; the command itself fails with a WalletError, which
// the page receives as {"code", "message"}. Both lower errors convert only explicitly, so a frame
// passes them on with QUILL_TRY.
class CommandError {
 public:
  explicit CommandError(std::string refusal) : error_(std::move(refusal)) {}
  explicit CommandError(WalletError error) : error_(std::move(error)) {}

  // What the page's promise is rejected with.
  nlohmann::ordered_json wire_form() const;

 private:
  std::variant<std::string, WalletError> error_;
};

// What every frame returns; the dispatcher answers the call with it, once.
using CommandResult = Result<nlohmann::ordered_json, CommandError>;

void answer(shell::Reply& reply, const CommandResult& result);

// A command's outcome as the frame's: a Result<void> answers null, any other value its JSON.
template <class T, class E>
CommandResult command_result(Result<T, E> done) {
  if (!done) return fail(std::move(done).error());
  if constexpr (std::is_void_v<T>) {
    return nlohmann::ordered_json();
  } else {
    return nlohmann::ordered_json(std::move(done).value());
  }
}

// The managed state a command reads, or the frame's error naming the state field.
template <class T>
Result<T*> state_arg(shell::App& app, const shell::Invocation& call, std::string_view field) {
  if (T* state = app.state<T>()) return state;
  return std::string("state not managed for field `" + std::string(field) + "` on command `" +
                     call.command + "`");
}

}  // namespace quill::commands
