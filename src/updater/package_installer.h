#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::updater {

// Writes the package to a temporary file, runs `command` with every "{}" replaced by that file's
// path (through pkexec when the program does not run as root), and removes the file again.
// Blocks until the command ends; succeeds only on exit status 0.
Result<void, std::string> install_package(std::string_view package,
                                          std::span<const std::string> command);

}  // namespace quill::updater
