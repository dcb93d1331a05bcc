/*
 * Answers a call from its frame's result: success resolves the reply with the JSON, and failure
 * rejects it with a refusal text or a serialized WalletError.
 */
#include "main/command_frame.h"

namespace quill::commands {

nlohmann::ordered_json CommandError::wire_form() const {
  if (const auto* refusal = std::get_if<std::string>(&error_)) return *refusal;
  return serialize_wallet_error(std::get<WalletError>(error_));
}

void answer(shell::Reply& reply, const CommandResult& result) {
  if (result) {
    reply.resolve(*result);
  } else {
    reply.reject(result.error().wire_form());
  }
}

}  // namespace quill::commands
