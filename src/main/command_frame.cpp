#include "main/command_frame.h"

namespace quill::commands {

void refuse(const shell::Invocation& call, const std::string& text) {
  call.reply->reject_text(text);
}

}  // namespace quill::commands
