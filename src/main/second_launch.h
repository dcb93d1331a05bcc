#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace quill::market {

// Runs on the single-instance service's thread: has the main thread raise the market window
// (unminimise, show, focus) when it is next free, and returns at once; the launch's arguments and
// directory are ignored.
void focus_market_on_second_instance(shell::App& app, const std::vector<std::string>& argv,
                                     const std::string& cwd);

}  // namespace quill::market
