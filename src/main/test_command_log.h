#pragma once

#include "shell/invocation.h"

namespace quill::commands {

// Test builds only: appends each command the dispatcher receives (calling view, name, arguments,
// wall-clock time in microseconds) as one JSON line to test-commands.jsonl in the data directory,
// where the end-to-end tests read what the pages asked of the shell.
void log_test_command(const shell::Invocation& call);

}  // namespace quill::commands
