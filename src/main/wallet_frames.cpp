#include "broker/broker.h"
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/not_available.h"

namespace quill::commands {

void wallet_ready_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto channel = channel_arg(call, "channel");
  if (!channel) return refuse(call, channel.error());
  answer(call, fail(not_available_error()));
}

void wallet_result_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto id = u64_arg(call, "id");
  if (!id) return refuse(call, id.error());
  auto epoch = u64_arg(call, "epoch");
  if (!epoch) return refuse(call, epoch.error());
  auto result = optional_json_arg(call, "result");
  if (!result) return refuse(call, result.error());
  auto failure = wallet_error_arg(call, "failure");
  if (!failure) return refuse(call, failure.error());
  answer(call, fail(not_available_error()));
}

void wallet_finished_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto id = u64_arg(call, "id");
  if (!id) return refuse(call, id.error());
  answer(call, fail(not_available_error()));
}

void wallet_cancel_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  answer(call, fail(not_available_error()));
}

void wallet_session_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto address = optional_text_arg(call, "address");
  if (!address) return refuse(call, address.error());
  auto connected = bool_arg(call, "connected");
  if (!connected) return refuse(call, connected.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> wallet_context_frame(shell::App& app, shell::Invocation call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) co_return refuse(call, broker.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> wallet_visible_frame(shell::App&, shell::Invocation call) {
  auto visible = bool_arg(call, "visible");
  if (!visible) co_return refuse(call, visible.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> wallet_visit_frame(shell::App&, shell::Invocation call) {
  auto section = text_arg(call, "section");
  if (!section) co_return refuse(call, section.error());
  answer(call, fail(not_available_error()));
}

asio::awaitable<void> wallet_protection_frame(shell::App&, shell::Invocation call) {
  auto enabled = bool_arg(call, "protected");
  if (!enabled) co_return refuse(call, enabled.error());
  answer(call, fail(not_available_error()));
}

}  // namespace quill::commands
