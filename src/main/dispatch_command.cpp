#include "main/dispatch_command.h"

#include <array>
#include <string_view>
#include <variant>

#include "main/command_frames.h"

namespace quill::commands {
namespace {

struct Command {
  std::string_view name;
  std::variant<MainThreadFrame, TaskFrame> frame;
};

constexpr std::array<Command, 18> kCommands = {{
    {"wallet_request", wallet_request_frame},
    {"desktop_metrics", desktop_metrics_frame},
    {"wallet_ready", wallet_ready_frame},
    {"wallet_result", wallet_result_frame},
    {"wallet_finished", wallet_finished_frame},
    {"wallet_cancel", wallet_cancel_frame},
    {"wallet_session", wallet_session_frame},
    {"wallet_context", wallet_context_frame},
    {"wallet_visible", wallet_visible_frame},
    {"wallet_visit", wallet_visit_frame},
    {"wallet_protection", wallet_protection_frame},
    {"storage_get", storage_get_frame},
    {"storage_set", storage_set_frame},
    {"storage_delete", storage_delete_frame},
    {"wallet_contracts", wallet_contracts_frame},
    {"update_ready", update_ready_frame},
    {"update_dismiss", update_dismiss_frame},
    {"update_install", update_install_frame},
}};

}  // namespace

bool dispatch_command(shell::App& app, shell::Invocation call) {
  for (const auto& command : kCommands) {
    if (command.name != call.command) continue;
    if (auto* frame = std::get_if<MainThreadFrame>(&command.frame)) {
      (*frame)(app, call);
    } else {
      app.runtime().spawn(std::get<TaskFrame>(command.frame)(app, std::move(call)));
    }
    return true;
  }
  return false;
}

}  // namespace quill::commands
