#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/app.h"

namespace quill::config {

inline constexpr std::string_view kProductName = "quillmarket";
inline constexpr std::string_view kIdentifier = "com.quillmarket.desktop";

std::string market_origin();
// The grants of the command table's commands, as their market, wallet and updater capabilities
// resolve.
std::vector<shell::CommandGrant> command_grants();

// Builds everything the shell is configured with: grants, the local page policy with its script
// hashes, the window icon and, in test builds, the test stack's certificate.
Result<shell::ShellContext> build_compiled_context();

}  // namespace quill::config
