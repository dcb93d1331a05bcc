#include "main/command_args.h"
#include "main/command_frame.h"
#include "main/command_frames.h"
#include "main/update_wiring.h"
#include "updater/updater_service.h"
#include "updates/banner_commands.h"
#include "updates/update_install.h"
#include "updates/updates.h"

namespace quill::commands {

void update_ready_frame(shell::App& app, const shell::Invocation& call) {
  auto updates = state_arg<updates::Updates>(app, call, "state");
  if (!updates) return refuse(call, updates.error());
  auto channel = channel_arg(call, "channel");
  if (!channel) return refuse(call, channel.error());
  answer(call,
         updates::update_ready(std::make_shared<market::ShellBannerChannel>(std::move(*channel)),
                               **updates, *call.caller));
}

void update_dismiss_frame(shell::App& app, const shell::Invocation& call) {
  auto updates = state_arg<updates::Updates>(app, call, "state");
  if (!updates) return refuse(call, updates.error());
  auto* wiring = app.state<market::UpdateWiring>();
  answer(call, updates::update_dismiss(**updates, *call.caller, wiring->shell, wiring->gate));
}

asio::awaitable<void> update_install_frame(shell::App& app, shell::Invocation call) {
  auto updates = state_arg<updates::Updates>(app, call, "state");
  if (!updates) co_return refuse(call, updates.error());
  auto* wiring = app.state<market::UpdateWiring>();
  auto* updater = app.state<updater::UpdaterService>();
  auto done = co_await updates::update_install(**updates, *call.caller, wiring->shell, wiring->gate,
                                               *updater, app.runtime());
  answer(call, done);
}

}  // namespace quill::commands
