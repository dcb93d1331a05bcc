#include "main/command_frame.h"

namespace quill::commands {

void answer(const shell::Invocation& call, const CommandResult& result) {
  if (result) {
    call.reply->resolve(*result);
  } else {
    call.reply->reject(serialize_wallet_error(result.error()));
  }
}

void refuse(const shell::Invocation& call, const std::string& text) { call.reply->reject_text(text); }

}  // namespace quill::commands
