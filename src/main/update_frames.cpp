#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/not_available.h"

namespace quill::commands {

void update_ready_frame(shell::App&, const shell::Invocation& call) {
  auto channel = channel_arg(call, "channel");
  if (!channel) return refuse(call, channel.error());
  answer(call, fail(not_available_error()));
}

void update_dismiss_frame(shell::App&, const shell::Invocation& call) {
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> update_install_frame(shell::App&, shell::Invocation call) {
  answer(call, fail(not_available_error()));
  co_return;
}

}  // namespace quill::commands
