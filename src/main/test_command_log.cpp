/*
 * Appends one JSON object per call to a log in the data directory, opening the file in append mode
 * on each call after creating the directory.
 */
#include "main/test_command_log.h"

#include <chrono>
#include <fstream>

#include "platform/app_paths.h"

namespace quill::commands {

void log_test_command(const shell::Invocation& call) {
  const auto directory = platform::application_data_directory();
  // With no data directory, the call is not logged at all.
  if (directory.empty()) return;
  std::error_code ignored;
  // A failure to create the directory is ignored; the open then fails and the write below does
  // nothing.
  std::filesystem::create_directories(directory, ignored);
  std::ofstream log(directory / "test-commands.jsonl", std::ios::app);
  nlohmann::ordered_json line = {{"view", call.caller ? call.caller->label() : ""},
                                 {"command", call.command},
                                 {"args", call.args},
                                 {"at", std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count()}};
  log << line.dump() << '\n';
}

}  // namespace quill::commands
