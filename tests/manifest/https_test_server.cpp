/*
 * Runs a python HTTPS server as a child process and steers it through files in a temporary control
 * directory. The child writes "port" once it listens, and the constructor polls for that file.
 * Tests write "body" and then "mode" to choose how later requests are answered, and read the paths
 * the child logs to "requests". The destructor ends and reaps the child, and the directory is
 * removed after it.
 */
#include "https_test_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quill::testing {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes to a sibling ".new" file and renames it over the target, so that on POSIX a reader
// polling the path sees either the old content or the complete new content, never a partial write.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto temporary = path.string() + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(temporary, path);
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is kept in a writable
  // string and stored only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Restores the owner's rights on the directory itself in case a test removed them, so that
  // remove_all can enter it; errors are ignored because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

HttpsTestServer::HttpsTestServer() {
  // control_dir_ is a member, so it already exists here, and the child can pass its path to the
  // server script.
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The server must not outlive a test binary that crashes or is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execlp("python3", "python3", QUILL_TEST_SERVER_SCRIPT, "--host", "127.0.0.12", "--cert",
           QUILL_TEST_TLS_CERT, "--key", QUILL_TEST_TLS_KEY, "--dir", control_dir_.path().c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto port_file = control_dir_.path() / "port";
  // A minute: python starts slowly on a loaded machine.
  for (int attempt = 0; attempt < 1200 && !std::filesystem::exists(port_file); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!std::filesystem::exists(port_file)) throw std::runtime_error("test server did not start");
  port_ = std::stoi(read_file(port_file));
}

HttpsTestServer::~HttpsTestServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void HttpsTestServer::answer(std::string_view mode, std::string_view body) {
  // The body goes first, so by the time the new mode file appears, the body it refers to is
  // already in place.
  write_file(control_dir_.path() / "body", body);
  write_file(control_dir_.path() / "mode", mode);
}

std::string HttpsTestServer::requests() const {
  return read_file(control_dir_.path() / "requests");
}

std::size_t HttpsTestServer::request_count() const {
  const std::string log = requests();
  // Counts newline characters, one per logged request line.
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

std::string HttpsTestServer::url(std::string_view path) const {
  return "https://127.0.0.12:" + std::to_string(port_) + std::string(path);
}

std::string refused_url() {
  // Bind a port, then close it: nothing listens there afterwards.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr("127.0.0.12");
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return "https://127.0.0.12:" + std::to_string(ntohs(address.sin_port)) + "/v1.json";
}

}  // namespace quill::testing
