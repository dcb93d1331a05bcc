/*
 * Appends test-run records as single JSON lines to files in the data directory. The command logger
 * stamps each received command with a monotonic and a wall-clock time, both in microseconds, and
 * hands it to the shared appender.
 */
#include "main/testing/command_log.h"

#include <chrono>
#include <fstream>

#include "platform/app_paths.h"

namespace quill::commands {

void append_test_log(std::string_view file_name, const nlohmann::ordered_json& line) {
  const auto directory = platform::application_data_directory();
  // With no data directory known, nothing is logged.
  if (directory.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  std::ofstream log(directory / file_name, std::ios::app);
  // dump() with no indent keeps each record on one line; if the file could not be opened, the
  // write is dropped.
  log << line.dump() << '\n';
}

void log_test_command(const shell::Invocation& call) {
  // The monotonic clock that the benchmarks' own clocks share.
  auto received = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The wall clock, to set beside the times a page reads from Date.now().
  auto wall_clock = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A call with no caller is logged with an empty view.
  append_test_log("test-commands.jsonl", {{"view", call.caller ? call.caller->label() : ""},
                                          {"command", call.command},
                                          {"args", call.args},
                                          {"received_us", received.count()},
                                          {"at", wall_clock.count()}});
}

}  // namespace quill::commands
