#pragma once

// The python HTTPS server of tests/updates, started for one test and stopped with it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace quill::updates::testing {

class HttpsServer {
 public:
  HttpsServer(const std::filesystem::path& root, const std::string& host, int port) {
    const std::string stack = QUILL_TEST_STACK_DIR;
    const std::string script = std::string(QUILL_UPDATES_TEST_DIR) + "/https_server.py";
    const std::string port_text = std::to_string(port);
    const std::string cert = stack + "/tls.crt";
    const std::string key = stack + "/tls.key";
    const std::string root_text = root.string();
    const char* argv[] = {"python3",         script.c_str(), root_text.c_str(), host.c_str(),
                          port_text.c_str(), cert.c_str(),   key.c_str(),       nullptr};
    // The server prints "ready" once it listens; reading that line needs no time limit.
    int ready_pipe[2];
    EXPECT_EQ(pipe2(ready_pipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ready_pipe[1], STDOUT_FILENO);
    // A process group of its own: python3 may be a wrapper that starts the interpreter as a child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    EXPECT_EQ(
        posix_spawnp(&pid_, "python3", &files, &attributes, const_cast<char**>(argv), environ), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    close(ready_pipe[1]);
    ready_ = ready_pipe[0];
    EXPECT_EQ(first_line(ready_), "ready") << "the HTTPS server did not start";
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  ~HttpsServer() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(ready_);
  }

 private:
  // Up to the first newline; what came before the end of the output if there is none.
  static std::string first_line(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  pid_t pid_ = 0;
  int ready_ = -1;
};

}  // namespace quill::updates::testing
