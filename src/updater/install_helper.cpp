// The privileged step of an update. The program runs it through pkexec (directly when it is root
// already) with the package it downloaded, the offered version and the feed's signature. The
// helper trusts none of them: it installs only a copy of the package that it made itself, where
// no other user can change it, signed with the compiled update key, whose control version is the
// offered version and newer than this build.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/try.h"
#include "deployment_config.h"
#include "updater/minisign.h"
#include "updater/package_file.h"
#include "updater/package_version.h"
#include "updater/process.h"

namespace {

using namespace quill;
using namespace quill::updater;

constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{1} << 30;
// Fixed, never taken from the environment; the directory is sticky, so nobody else can move the
// copy's own directory.
constexpr const char* kCopyBase = "/var/tmp";
constexpr const char* kDpkgDeb = "/usr/bin/dpkg-deb";
constexpr std::string_view kPathPlaceholder = "{}";

// Reads as many bytes as the file held when opened: a file that grows meanwhile is cut there
// and then fails the signature check.
Result<std::string> read_package(const char* path) {
  // Non-blocking, so that a FIFO in the package's place cannot hold the helper.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(std::string("the package cannot be opened"));
  struct stat info {};
  std::string bytes;
  bool complete = false;
  if (fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) <= kMaxPackageBytes) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const auto got = read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    complete = done == bytes.size();
  }
  close(fd);
  if (!complete) return fail(std::string("the package is not a readable file of a sound size"));
  return bytes;
}

Result<std::string> control_version(const PackageFile& copy) {
  auto output = run_command_reading_output({kDpkgDeb, "-f", copy.path(), "Version"});
  if (!output || output->status != 0)
    return fail(std::string("the package's control version cannot be read"));
  std::string version = std::move(output->standard_output);
  if (!version.empty() && version.back() == '\n') version.pop_back();
  return version;
}

std::vector<std::string> install_command(const std::string& package) {
  std::vector<std::string> arguments;
  for (std::string argument : deployment::kInstallCommand) {
    for (auto at = argument.find(kPathPlaceholder); at != std::string::npos;
         at = argument.find(kPathPlaceholder, at + package.size()))
      argument.replace(at, kPathPlaceholder.size(), package);
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

Result<void> install_update(const char* package_path, std::string_view offered_version,
                            std::string_view signature) {
  QUILL_TRY(bytes, read_package(package_path));
  // From here on only the copy is read: it holds exactly these bytes and only root can change it.
  QUILL_TRY(copy, PackageFile::write(kCopyBase, bytes));
  if (auto verified = verify_minisign_base64(bytes, signature, deployment::kUpdatePublicKey);
      !verified)
    return fail("the package's signature does not verify: " + std::move(verified).error());
  QUILL_TRY(version, control_version(copy));
  QUILL_TRY_VOID(check_package_version(version, offered_version, QUILL_RUNNING_VERSION));

  QUILL_TRY(status, run_command(install_command(copy.path())));
  if (status != 0) return fail("the package manager ended with status " + std::to_string(status));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: install-update PACKAGE VERSION SIGNATURE\n", stderr);
    return 2;
  }
  if (auto installed = install_update(argv[1], argv[2], argv[3]); !installed) {
    std::fprintf(stderr, "install-update: %s\n", installed.error().c_str());
    return 1;
  }
  return 0;
}
