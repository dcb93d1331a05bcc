#pragma once

#include <asio/awaitable.hpp>

#include "main/command_frame.h"
#include "shell/app.h"
#include "shell/invocation.h"

namespace quill::commands {

// Each frame reads its state and arguments in order, refuses the first that cannot be read, and
// runs the command's body. It answers nothing itself: the dispatcher answers its result. A task
// frame's call lives in the dispatcher's coroutine until the frame has finished.
using MainThreadFrame = CommandResult (*)(shell::App&, const shell::Invocation&);
using TaskFrame = asio::awaitable<CommandResult> (*)(shell::App&, const shell::Invocation&);

CommandResult desktop_metrics_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> wallet_request_frame(shell::App&, const shell::Invocation&);
// The refusals of a call too long for the command, which is not read.
CommandResult desktop_metrics_too_long();
CommandResult wallet_request_too_long();

CommandResult wallet_ready_frame(shell::App&, const shell::Invocation&);
CommandResult wallet_result_frame(shell::App&, const shell::Invocation&);
CommandResult wallet_finished_frame(shell::App&, const shell::Invocation&);
CommandResult wallet_cancel_frame(shell::App&, const shell::Invocation&);
CommandResult wallet_session_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> wallet_context_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> wallet_visible_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> wallet_visit_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> wallet_protection_frame(shell::App&, const shell::Invocation&);

asio::awaitable<CommandResult> storage_get_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> storage_set_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> storage_delete_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> wallet_contracts_frame(shell::App&, const shell::Invocation&);

CommandResult update_ready_frame(shell::App&, const shell::Invocation&);
CommandResult update_dismiss_frame(shell::App&, const shell::Invocation&);
asio::awaitable<CommandResult> update_install_frame(shell::App&, const shell::Invocation&);

}  // namespace quill::commands
