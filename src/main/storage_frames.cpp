#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/not_available.h"

namespace quill::commands {

asio::awaitable<void> storage_get_frame(shell::App&, shell::Invocation call) {
  auto key = text_arg(call, "key");
  if (!key) co_return refuse(call, key.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> storage_set_frame(shell::App&, shell::Invocation call) {
  auto key = text_arg(call, "key");
  if (!key) co_return refuse(call, key.error());
  auto value = text_arg(call, "value");
  if (!value) co_return refuse(call, value.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> storage_delete_frame(shell::App&, shell::Invocation call) {
  auto key = text_arg(call, "key");
  if (!key) co_return refuse(call, key.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> wallet_contracts_frame(shell::App&, shell::Invocation call) {
  answer(call, fail(not_available_error()));
  co_return;
}

}  // namespace quill::commands
