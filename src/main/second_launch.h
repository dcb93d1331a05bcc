#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace quill::market {

// Runs on the single-instance service's thread: raises the market window; the launch's
// arguments and directory are ignored.
void focus_market_on_second_instance(shell::App& app, const std::vector<std::string>& argv,
                                     const std::string& cwd);

}  // namespace quill::market
