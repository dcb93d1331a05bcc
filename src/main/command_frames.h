#pragma once

#include <asio/awaitable.hpp>

#include "shell/app.h"
#include "shell/invocation.h"

namespace quill::commands {

// Each frame reads its state and arguments in order, refuses the first that cannot be read, and
// runs the command's body.
using MainThreadFrame = void (*)(shell::App&, const shell::Invocation&);
using TaskFrame = asio::awaitable<void> (*)(shell::App&, shell::Invocation);

void desktop_metrics_frame(shell::App&, const shell::Invocation&);
asio::awaitable<void> wallet_request_frame(shell::App&, shell::Invocation);

void wallet_ready_frame(shell::App&, const shell::Invocation&);
void wallet_result_frame(shell::App&, const shell::Invocation&);
void wallet_finished_frame(shell::App&, const shell::Invocation&);
void wallet_cancel_frame(shell::App&, const shell::Invocation&);
void wallet_session_frame(shell::App&, const shell::Invocation&);
asio::awaitable<void> wallet_context_frame(shell::App&, shell::Invocation);
asio::awaitable<void> wallet_visible_frame(shell::App&, shell::Invocation);
asio::awaitable<void> wallet_visit_frame(shell::App&, shell::Invocation);
asio::awaitable<void> wallet_protection_frame(shell::App&, shell::Invocation);

asio::awaitable<void> storage_get_frame(shell::App&, shell::Invocation);
asio::awaitable<void> storage_set_frame(shell::App&, shell::Invocation);
asio::awaitable<void> storage_delete_frame(shell::App&, shell::Invocation);
asio::awaitable<void> wallet_contracts_frame(shell::App&, shell::Invocation);

void update_ready_frame(shell::App&, const shell::Invocation&);
void update_dismiss_frame(shell::App&, const shell::Invocation&);
asio::awaitable<void> update_install_frame(shell::App&, shell::Invocation);

}  // namespace quill::commands
