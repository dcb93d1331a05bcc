#include "shell/invocation.h"

namespace quill::shell {

Reply::~Reply() {
  // A call that nothing answered must still settle in the page.
  if (!answered_.exchange(true) && sender_)
    sender_(false, nlohmann::json("Command dropped").dump());
}

void Reply::send(bool ok, std::string json_text) {
  if (answered_.exchange(true)) return;
  sender_(ok, std::move(json_text));
}

}  // namespace quill::shell
