#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace quill::testing {

// A temporary directory removed with everything in it when this object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The HTTPS server of tests/manifest/https_server.py on 127.0.0.12 with the test stack's
// certificate, run as a child process for the lifetime of this object.
class HttpsTestServer {
 public:
  HttpsTestServer();
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // How the next requests are answered: "200", "204", "301", "delayed" (200 after 1 s),
  // "slow" (a body that trickles for 20 s), "long-length" or
  // "long-chunked"; `body` is what "200" and "slow" send.
  void answer(std::string_view mode, std::string_view body = {});
  // The paths requested so far, one per line.
  std::string requests() const;
  std::size_t request_count() const;
  std::string url(std::string_view path) const;

 private:
  TemporaryDirectory control_dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback URL on which nothing listens.
std::string refused_url();

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quill::testing
