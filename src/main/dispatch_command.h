#pragma once

#include "shell/app.h"
#include "shell/invocation.h"

namespace quill::commands {

// Recognises the commands of the command table by name and runs each on the main thread or as a
// task of the async run-time. Answers whether the name was recognised.
bool dispatch_command(shell::App& app, shell::Invocation call);

}  // namespace quill::commands
