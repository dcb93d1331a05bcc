#pragma once

// The python HTTPS server of tests/updates, started for one test and stopped with it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
    // A process group of its own: python3 may be a wrapper that starts the interpreter as a child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    EXPECT_EQ(
        posix_spawnp(&pid_, "python3", nullptr, &attributes, const_cast<char**>(argv), environ), 0);
    posix_spawnattr_destroy(&attributes);
    wait_until_listening(host, port);
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  ~HttpsServer() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  static bool accepts(const std::string& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
  }

  void wait_until_listening(const std::string& host, int port) {
    for (int attempt = 0; attempt < 200 && !accepts(host, port); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(accepts(host, port)) << "the HTTPS server did not start";
  }

  pid_t pid_ = 0;
};

}  // namespace quill::updates::testing
