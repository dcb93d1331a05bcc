#include "updater/package_installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

extern char** environ;

namespace quill::updater {
namespace {

constexpr std::string_view kPathPlaceholder = "{}";

// A package file that is removed when it goes out of scope.
class TemporaryPackage {
 public:
  static Result<TemporaryPackage, std::string> write(std::string_view package) {
    std::error_code error;
    auto directory = std::filesystem::temp_directory_path(error);
    if (error) return fail(std::string("no temporary directory"));
    std::string path = (directory / "quillmarket-update-XXXXXX.deb").string();
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0) return fail(std::string("the package file could not be created"));
    TemporaryPackage file(path);
    const bool written = write_all(fd, package) && fsync(fd) == 0;
    if (close(fd) != 0 || !written)
      return fail(std::string("the package file could not be written"));
    return file;
  }

  TemporaryPackage(TemporaryPackage&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  TemporaryPackage& operator=(TemporaryPackage&&) = delete;
  ~TemporaryPackage() {
    if (!path_.empty()) unlink(path_.c_str());
  }

  const std::string& path() const { return path_; }

 private:
  explicit TemporaryPackage(std::string path) : path_(std::move(path)) {}

  static bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const auto written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  std::string path_;
};

std::string replace_placeholder(std::string argument, const std::string& path) {
  for (auto at = argument.find(kPathPlaceholder); at != std::string::npos;
       at = argument.find(kPathPlaceholder, at + path.size()))
    argument.replace(at, kPathPlaceholder.size(), path);
  return argument;
}

Result<int, std::string> run_and_wait(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return fail(std::string("the install command could not be started"));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::string("the install command was lost"));
  }
  if (!WIFEXITED(status)) return fail(std::string("the install command was killed"));
  return WEXITSTATUS(status);
}

}  // namespace

Result<void, std::string> install_package(std::string_view package,
                                          std::span<const std::string> command) {
  if (command.empty()) return fail(std::string("no install command"));
  auto file = TemporaryPackage::write(package);
  if (!file) return fail(std::move(file).error());

  std::vector<std::string> arguments;
  // Installing a system package needs root; pkexec asks the user for permission.
  if (geteuid() != 0) arguments.emplace_back("pkexec");
  for (const auto& argument : command)
    arguments.push_back(replace_placeholder(argument, file->path()));

  auto status = run_and_wait(arguments);
  if (!status) return fail(std::move(status).error());
  if (*status != 0) return fail("the install command ended with status " + std::to_string(*status));
  return {};
}

}  // namespace quill::updater
