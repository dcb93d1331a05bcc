#include "support/https_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quill::testing {
namespace {

constexpr const char* kTestHost = "127.0.0.12";

// Up to the first newline; what came before the end of the output if there is none.
std::string first_line(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

HttpsTestServer::HttpsTestServer() { start(kTestHost, 0, ""); }

HttpsTestServer::HttpsTestServer(const std::filesystem::path& root, const std::string& host,
                                 int port) {
  start(host, port, root.string());
}

void HttpsTestServer::start(const std::string& host, int port, const std::string& root) {
  host_ = host;
  const std::string port_text = std::to_string(port);
  const std::string control = control_dir_.path().string();
  std::vector<const char*> argv = {
      "python3", QUILL_HTTPS_SERVER_SCRIPT, "--host", host.c_str(),
      "--port",  port_text.c_str(),         "--cert", QUILL_TEST_TLS_CERT,
      "--key",   QUILL_TEST_TLS_KEY,        "--dir",  control.c_str()};
  if (!root.empty()) argv.insert(argv.end(), {"--root", root.c_str()});
  argv.push_back(nullptr);

  // The server prints "ready PORT" once it listens; reading that line needs no time limit.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // A process group of its own (python3 may be a wrapper that starts the interpreter as a
    // child), and no server outlives a test binary that crashes or is killed.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(ready[1], STDOUT_FILENO);
    execvp("python3", const_cast<char**>(argv.data()));
    _exit(127);
  }
  close(ready[1]);
  const std::string line = first_line(ready[0]);
  close(ready[0]);
  if (!line.starts_with("ready ")) throw std::runtime_error("the HTTPS test server did not start");
  port_ = std::stoi(line.substr(6));
}

HttpsTestServer::~HttpsTestServer() {
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void HttpsTestServer::answer(std::string_view mode, std::string_view body) {
  write_file(control_dir_.path() / "body", body);
  write_file(control_dir_.path() / "mode", mode);
}

std::string HttpsTestServer::requests() const {
  return read_file(control_dir_.path() / "requests");
}

std::size_t HttpsTestServer::request_count() const {
  const std::string log = requests();
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

std::string HttpsTestServer::url(std::string_view path) const {
  return "https://" + host_ + ":" + std::to_string(port_) + std::string(path);
}

std::string refused_url() {
  // Bind a port, then close it: nothing listens there afterwards.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr(kTestHost);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return "https://" + std::string(kTestHost) + ":" + std::to_string(ntohs(address.sin_port)) +
         "/v1.json";
}

}  // namespace quill::testing
