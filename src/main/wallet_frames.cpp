/*
 * Command frames for the wallet page. Each reads its arguments from the invocation, fetches the
 * broker from managed state where it needs it, and calls the matching broker function with the
 * calling view. Frames that touch the window build a WindowHost on the spot, which holds only the
 * app. Four of them run as coroutines.
 */
#include "broker/broker.h"
#include "broker/wallet_answers.h"
#include "broker/wallet_session.h"
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/page_channels.h"
#include "main/window_host.h"

namespace quill::commands {

CommandResult wallet_ready_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  QUILL_TRY(channel, channel_arg(call, "channel"));
  // The page's channel is wrapped in a shared wallet channel so the broker may keep it past this
  // call.
  return command_result(broker::wallet_ready(
      *call.caller, *broker, std::make_shared<market::ShellWalletChannel>(std::move(channel))));
}

CommandResult wallet_result_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  QUILL_TRY(id, u64_arg(call, "id"));
  QUILL_TRY(epoch, u64_arg(call, "epoch"));
  QUILL_TRY(result, optional_json_arg(call, "result"));
  QUILL_TRY(failure, wallet_error_arg(call, "failure"));
  // The result may be absent; both it and the failure are moved into the broker call along with
  // the id and epoch.
  return command_result(broker::wallet_result(*call.caller, *broker, id, epoch, std::move(result),
                                              std::move(failure)));
}

CommandResult wallet_finished_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  QUILL_TRY(id, u64_arg(call, "id"));
  return command_result(broker::wallet_finished(*call.caller, *broker, id));
}

CommandResult wallet_cancel_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  // Cancel takes no arguments beyond the calling view.
  return command_result(broker::wallet_cancel(*call.caller, *broker));
}

CommandResult wallet_session_frame(shell::App& app, const shell::Invocation& call) {
  // The broker state is checked but not passed on; wallet_session works through the window host
  // alone.
  QUILL_TRY_VOID(state_arg<broker::Broker>(app, call, "broker"));
  QUILL_TRY(address, optional_text_arg(call, "address"));
  QUILL_TRY(connected, bool_arg(call, "connected"));
  // A fresh host per call costs nothing, since it only holds a reference to the app.
  market::WindowHost host(app);
  return command_result(broker::wallet_session(*call.caller, host, address, connected));
}

asio::awaitable<CommandResult> wallet_context_frame(shell::App& app,
                                                    const shell::Invocation& call) {
  QUILL_CO_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  market::WindowHost host(app);
  co_return command_result(broker::wallet_context(*call.caller, *broker, host));
}

asio::awaitable<CommandResult> wallet_visible_frame(shell::App& app,
                                                    const shell::Invocation& call) {
  QUILL_CO_TRY(broker, state_arg<broker::Broker>(app, call, "broker"));
  QUILL_CO_TRY(visible, bool_arg(call, "visible"));
  market::WindowHost host(app);
  co_return command_result(broker::wallet_visible(*call.caller, *broker, host, visible));
}

asio::awaitable<CommandResult> wallet_visit_frame(shell::App& app, const shell::Invocation& call) {
  // Visit and protection read no broker state, only their argument and the window host.
  QUILL_CO_TRY(section, text_arg(call, "section"));
  market::WindowHost host(app);
  co_return command_result(broker::wallet_visit(*call.caller, host, section));
}

asio::awaitable<CommandResult> wallet_protection_frame(shell::App& app,
                                                       const shell::Invocation& call) {
  QUILL_CO_TRY(enabled, bool_arg(call, "protected"));
  market::WindowHost host(app);
  co_return command_result(broker::wallet_protection(*call.caller, host, enabled));
}

}  // namespace quill::commands
