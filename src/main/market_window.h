#pragma once

#include "base/result.h"
#include "shell/app.h"

namespace quill::market {

// The set-up step: the market window with its market web view, and the window-event handler.
Result<void> setup_app(shell::App& app);

void handle_window_event(shell::App& app, const shell::WindowEvent& event);

}  // namespace quill::market
