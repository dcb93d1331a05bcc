#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temporary_directory.h"

namespace quill::testing {

// The unit tests' HTTPS server (tests/support/https_server.py) with the test stack's certificate,
// run as a child process for the lifetime of this object.
class HttpsTestServer {
 public:
  // On 127.0.0.12 at a port the system chooses, answering as `answer` says.
  HttpsTestServer();
  // Serves the files under `root` at host:port (a test host's port 443 needs a network namespace
  // of the test's own).
  HttpsTestServer(const std::filesystem::path& root, const std::string& host, int port);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // How the next requests are answered: "files", "200", "204", "301", "delayed" (200 after 1 s),
  // "slow" (a body that trickles for 20 s), "long-length" or "long-chunked"; `body` is what "200"
  // and "slow" send.
  void answer(std::string_view mode, std::string_view body = {});
  // The paths requested so far, one per line.
  std::string requests() const;
  std::size_t request_count() const;
  std::string url(std::string_view path) const;

 private:
  void start(const std::string& host, int port, const std::string& root);

  TemporaryDirectory control_dir_;
  std::string host_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback URL on which nothing listens.
std::string refused_url();

}  // namespace quill::testing
