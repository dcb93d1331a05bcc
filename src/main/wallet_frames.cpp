#include "broker/broker.h"
#include "broker/wallet_answers.h"
#include "broker/wallet_session.h"
#include "main/app_wallet_host.h"
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"

namespace quill::commands {
namespace {

// A body that answers null once it succeeds.
void answer_null(const shell::Invocation& call, Result<void, WalletError> done) {
  if (!done) return answer(call, fail(std::move(done).error()));
  answer(call, nlohmann::ordered_json());
}

}  // namespace

void wallet_ready_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto channel = channel_arg(call, "channel");
  if (!channel) return refuse(call, channel.error());
  answer_null(call, broker::wallet_ready(*call.caller, **broker,
                                         std::make_shared<broker::ShellWalletChannel>(*channel)));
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
  answer_null(call, broker::wallet_result(*call.caller, **broker, *id, *epoch, std::move(*result),
                                          std::move(*failure)));
}

void wallet_finished_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto id = u64_arg(call, "id");
  if (!id) return refuse(call, id.error());
  answer_null(call, broker::wallet_finished(*call.caller, **broker, *id));
}

void wallet_cancel_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  answer_null(call, broker::wallet_cancel(*call.caller, **broker));
}

void wallet_session_frame(shell::App& app, const shell::Invocation& call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) return refuse(call, broker.error());
  auto address = optional_text_arg(call, "address");
  if (!address) return refuse(call, address.error());
  auto connected = bool_arg(call, "connected");
  if (!connected) return refuse(call, connected.error());
  broker::AppWalletHost host(app);
  answer_null(call, broker::wallet_session(*call.caller, host, *address, *connected));
}

asio::awaitable<void> wallet_context_frame(shell::App& app, shell::Invocation call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) co_return refuse(call, broker.error());
  broker::AppWalletHost host(app);
  answer(call, broker::wallet_context(*call.caller, **broker, host));
}

asio::awaitable<void> wallet_visible_frame(shell::App& app, shell::Invocation call) {
  auto broker = state_arg<broker::Broker>(app, call, "broker");
  if (!broker) co_return refuse(call, broker.error());
  auto visible = bool_arg(call, "visible");
  if (!visible) co_return refuse(call, visible.error());
  broker::AppWalletHost host(app);
  answer_null(call, broker::wallet_visible(*call.caller, **broker, host, *visible));
}

asio::awaitable<void> wallet_visit_frame(shell::App& app, shell::Invocation call) {
  auto section = text_arg(call, "section");
  if (!section) co_return refuse(call, section.error());
  broker::AppWalletHost host(app);
  answer_null(call, broker::wallet_visit(*call.caller, host, *section));
}

asio::awaitable<void> wallet_protection_frame(shell::App& app, shell::Invocation call) {
  auto enabled = bool_arg(call, "protected");
  if (!enabled) co_return refuse(call, enabled.error());
  broker::AppWalletHost host(app);
  answer_null(call, broker::wallet_protection(*call.caller, host, *enabled));
}

}  // namespace quill::commands
