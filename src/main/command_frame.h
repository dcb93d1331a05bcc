#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/wallet_error.h"
#include "shell/app.h"
#include "shell/invocation.h"

namespace quill::commands {

using CommandResult = Result<nlohmann::ordered_json, WalletError>;

// Sends a body's outcome to the page: the result, or the WalletError as {"code", "message"}.
template <class Json>
void answer(const shell::Invocation& call, const Result<Json, WalletError>& result) {
  if (result) {
    call.reply->resolve(*result);
  } else {
    call.reply->reject(serialize_wallet_error(result.error()));
  }
}
inline void answer(const shell::Invocation& call, const CommandResult& result) {
  answer<nlohmann::ordered_json>(call, result);
}
// The frame's own refusals are plain texts.
void refuse(const shell::Invocation& call, const std::string& text);

// The managed state a command reads, or the frame's error naming the state field.
template <class T>
Result<T*> state_arg(shell::App& app, const shell::Invocation& call, std::string_view field) {
  if (T* state = app.state<T>()) return state;
  return fail("state not managed for field `" + std::string(field) + "` on command `" +
              call.command + "`");
}

}  // namespace quill::commands
