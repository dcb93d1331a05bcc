#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace quill::updater {

struct CommandOutput {
  int status = 0;
  std::string standard_output;
};

// Runs a program with this process's environment (looked up on PATH when its name has no slash)
// and waits for it. Gives its exit status; fails when it cannot start or is killed.
Result<int, std::string> run_command(const std::vector<std::string>& arguments);

// The same, and gives what the program wrote to standard output.
Result<CommandOutput, std::string> run_command_reading_output(
    const std::vector<std::string>& arguments);

}  // namespace quill::updater
