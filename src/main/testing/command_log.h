#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/invocation.h"

namespace quill::commands {

// Appends each command the dispatcher receives (calling view, name, arguments,
// when: `received_us` in microseconds of the monotonic clock, `at` of the wall clock) as one JSON
// line to test-commands.jsonl in the data directory, where the end-to-end tests read what the pages
// asked of the shell.
void log_test_command(const shell::Invocation& call);

// Appends one JSON line to the named log file in the data directory.
void append_test_log(std::string_view file_name, const nlohmann::ordered_json& line);

}  // namespace quill::commands
