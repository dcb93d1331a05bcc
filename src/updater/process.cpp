/*
 * Starts programs with posix_spawnp and waits for them, optionally capturing standard output
 * through a pipe. spawn builds argv and the file actions, and wait_for reaps the child. The
 * reading variant drains the pipe before it waits.
 */
#include "updater/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/try.h"

extern char** environ;

namespace quill::updater {
namespace {

// Starts the program, with its standard output on `output_fd` when one is given.
Result<pid_t, std::string> spawn(const std::vector<std::string>& arguments,
                                 std::optional<int> output_fd) {
  if (arguments.empty()) return fail(std::string("no command"));
  // The pointers refer into `arguments`, which outlives the spawn; the null entry ends argv.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A dup2 copy does not carry close-on-exec, so the child keeps the pipe as stdout while both
  // original pipe descriptors close on exec.
  if (output_fd) posix_spawn_file_actions_adddup2(&actions, *output_fd, STDOUT_FILENO);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return fail("the command " + arguments[0] + " could not be started");
  return pid;
}

Result<int, std::string> wait_for(pid_t pid, const std::string& name) {
  int status = 0;
  // A wait interrupted by a signal is retried; any other error means the child cannot be reaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail("the command " + name + " was lost");
  }
  // A signal-ended child fails; a nonzero exit is returned as a status, not a failure.
  if (!WIFEXITED(status)) return fail("the command " + name + " was killed");
  return WEXITSTATUS(status);
}

}  // namespace

Result<int, std::string> run_command(const std::vector<std::string>& arguments) {
  QUILL_TRY(pid, spawn(arguments, std::nullopt));
  return wait_for(pid, arguments[0]);
}

Result<CommandOutput, std::string> run_command_reading_output(
    const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::string("no pipe for the command's output"));
  auto pid = spawn(arguments, pipe_fds[1]);
  // Closing the parent's write end at once lets read see end of file once every holder of the
  // child's stdout has closed it.
  close(pipe_fds[1]);
  if (!pid) {
    close(pipe_fds[0]);
    return fail(std::move(pid).error());
  }
  CommandOutput output;
  char buffer[4096];
  for (;;) {
    // The pipe is drained before waiting, so a child that fills it cannot stall while the parent
    // waits; a read error ends the loop like end of file.
    const auto got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.standard_output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  QUILL_TRY(status, wait_for(*pid, arguments[0]));
  output.status = status;
  return output;
}

}  // namespace quill::updater
