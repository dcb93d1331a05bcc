/*
 * Writes package bytes into a freshly made private directory, and the owning PackageFile removes
 * both when destroyed.
 */
#include "updater/package_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quill::updater {
namespace {

// write may store fewer bytes than asked, so this loops; EINTR retries, and a zero or negative
// result fails.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Result<PackageFile, std::string> PackageFile::write(const std::filesystem::path& base,
                                                    std::string_view bytes) {
  // mkdtemp makes the directory with mode 0700 and fails rather than reuse an existing name.
  std::string directory = (base / "quillmarket-update.XXXXXX").string();
  if (mkdtemp(directory.data()) == nullptr)
    return fail(std::string("the package directory could not be made"));
  // The object owns the directory before the file is opened, so every failure below still removes
  // it through the destructor.
  PackageFile file(std::move(directory));
  const int fd =
      open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::string("the package file could not be created"));
  const bool written = write_all(fd, bytes) && fsync(fd) == 0;
  // A failing close also counts as a failed write.
  if (close(fd) != 0 || !written) return fail(std::string("the package file could not be written"));
  return file;
}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : directory_(std::move(other.directory_)), path_(std::move(other.path_)) {
  // The emptied directory_ makes the moved-from destructor remove nothing.
  other.directory_.clear();
}

PackageFile::~PackageFile() {
  if (directory_.empty()) return;
  // The file goes first because rmdir only removes an empty directory; when no file was made,
  // unlink fails and rmdir still succeeds.
  unlink(path_.c_str());
  rmdir(directory_.c_str());
}

}  // namespace quill::updater
