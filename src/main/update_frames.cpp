/*
 * Command frames for the update banner. Each reads the managed update state and its arguments,
 * then calls the matching updates function with the calling view and returns its answer as a
 * command result. Install is a coroutine: it awaits the installation with the window host, the
 * broker gate, the updater service and the runtime.
 */
#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/page_channels.h"
#include "main/update_wiring.h"
#include "updater/updater_service.h"
#include "updates/banner_commands.h"
#include "updates/update_install.h"
#include "updates/updates.h"

namespace quill::commands {

CommandResult update_ready_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(updates, state_arg<updates::Updates>(app, call, "state"));
  QUILL_TRY(channel, channel_arg(call, "channel"));
  // The page's channel is wrapped in a shared banner channel so the update state may hold on to it
  // past this call.
  return command_result(updates::update_ready(
      *call.caller, *updates, std::make_shared<market::ShellBannerChannel>(std::move(channel))));
}

CommandResult update_dismiss_frame(shell::App& app, const shell::Invocation& call) {
  QUILL_TRY(updates, state_arg<updates::Updates>(app, call, "state"));
  QUILL_TRY(wiring, state_arg<market::UpdateWiring>(app, call, "state"));
  return command_result(updates::update_dismiss(*call.caller, *updates, wiring->shell));
}

asio::awaitable<CommandResult> update_install_frame(shell::App& app,
                                                    const shell::Invocation& call) {
  QUILL_CO_TRY(updates, state_arg<updates::Updates>(app, call, "state"));
  QUILL_CO_TRY(wiring, state_arg<market::UpdateWiring>(app, call, "state"));
  QUILL_CO_TRY(updater, state_arg<updater::UpdaterService>(app, call, "state"));
  auto done = co_await updates::update_install(*call.caller, *updates, wiring->shell, wiring->gate,
                                               *updater, app.runtime());
  co_return command_result(std::move(done));
}

}  // namespace quill::commands
