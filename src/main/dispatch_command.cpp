#include "main/dispatch_command.h"

#include "main/command_table.h"

namespace quill::commands {

bool dispatch_command(shell::App& app, shell::Invocation call) {
  for (const auto& command : command_table()) {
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
