/*
 * Matches a page's call against the command table by name. It answers either at once on the
 * calling thread or from a coroutine spawned on the app's run-time, which owns the moved call
 * until the task frame finishes.
 */
#include "main/dispatch_command.h"

#include "main/command_table.h"
#include "main/test_hooks.h"

namespace quill::commands {
namespace {

// Holds the call for the frame's whole run, then answers it.
asio::awaitable<void> run_task(TaskFrame frame, shell::App& app, shell::Invocation call) {
  auto result = co_await frame(app, call);
  answer(*call.reply, result);
}

}  // namespace

bool dispatch_command(shell::App& app, shell::Invocation call) {
  kTestHooks.command_received(call);
  for (const auto& command : command_table()) {
    if (command.name != call.command) continue;
    if (call.text_length > command.longest_call) {
      answer(*call.reply, command.too_long());
      return true;
    }
    if (auto* frame = std::get_if<MainThreadFrame>(&command.frame)) {
      kTestHooks.before_main_thread_command();
      answer(*call.reply, (*frame)(app, call));
    } else {
      // The call is moved into the coroutine so its reply handle stays alive until answer runs
      // after the await.
      app.runtime().spawn(run_task(std::get<TaskFrame>(command.frame), app, std::move(call)));
    }
    return true;
  }
  return false;
}

}  // namespace quill::commands
