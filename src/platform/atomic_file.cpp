/*
 * Writes a file so that a reader sees either the old content or all of the new. The bytes go to a
 * fresh temporary in the target's directory and are flushed and closed; the temporary is then
 * renamed over the target, and the directory is flushed so the rename lasts. Temporary names are
 * ".tmp" plus six characters from one alphabet, and is_atomic_write_temporary recognises exactly
 * that shape, so that remove_atomic_write_leftovers can clear files left by an interrupted write.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace quill::platform {
namespace {

constexpr std::string_view kTemporaryPrefix = ".tmp";
constexpr std::string_view kSuffixAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Sixty-two characters in six places give 62^6 names, about 5.7e10.
constexpr std::size_t kSuffixLength = 6;
constexpr int kTemporaryNameAttempts = 64;

std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string random_suffix() {
  // Because it is thread_local, each thread seeds its own generator once and no generator state is
  // shared between threads.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixAlphabet.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixAlphabet[pick(generator)];
  return suffix;
}

// Closes the descriptor on every path out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the result (close may report a late write error).
  bool close() {
    // fd_ is cleared before closing, so the destructor never closes this number again, even when
    // close fails.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct Temporary {
  std::filesystem::path path;
  int fd;
};

Result<Temporary, std::string> create_temporary(const std::filesystem::path& dir) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::filesystem::path path = dir / (std::string(kTemporaryPrefix) + random_suffix());
    // O_EXCL makes the open fail with EEXIST rather than reuse an existing file or link of that
    // name; only that error earns another name.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return Temporary{std::move(path), fd};
    if (errno != EEXIST) return fail(errno_text("create temporary file"));
  }
  return fail(std::string("no free temporary file name"));
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // An interrupted write is retried, and a short one continues from where it stopped.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

Result<void, std::string> flush_directory(const std::filesystem::path& dir) {
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno_text("open directory"));
  if (::fsync(fd.get()) != 0) return fail(errno_text("flush directory"));
  return {};
}

}  // namespace

Result<void, AtomicWriteError> replace_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  std::filesystem::path dir = target.parent_path();
  // The parent of a bare name such as "config.json" is empty, so the current directory is used.
  // The temporary must sit in the target's directory, because rename works only within one file
  // system.
  if (dir.empty()) dir = ".";

  auto temporary = create_temporary(dir);
  if (!temporary)
    return fail(AtomicWriteError{AtomicWriteStep::create_temporary, temporary.error()});
  FileDescriptor fd(temporary->fd);
  const std::filesystem::path& temporary_path = temporary->path;

  // Removes the temporary on each failure up to the rename. After a successful rename the
  // temporary name no longer exists, so the directory-flush failure below does not use this.
  auto abandon = [&](AtomicWriteStep step, std::string detail) {
    ::unlink(temporary_path.c_str());
    return fail(AtomicWriteError{step, std::move(detail)});
  };

  if (!write_all(fd.get(), bytes)) return abandon(AtomicWriteStep::write, errno_text("write"));
  if (::fsync(fd.get()) != 0) return abandon(AtomicWriteStep::write, errno_text("flush"));
  // The result of close is checked because a late write error can surface here, and renaming a
  // file with a failed write would replace good content.
  if (!fd.close()) return abandon(AtomicWriteStep::write, errno_text("close"));
  if (::rename(temporary_path.c_str(), target.c_str()) != 0) {
    return abandon(AtomicWriteStep::commit, errno_text("rename"));
  }
  // The target has already been replaced at this point; this error means only that the rename may
  // not be durable yet.
  if (auto flushed = flush_directory(dir); !flushed) {
    return fail(AtomicWriteError{AtomicWriteStep::commit, flushed.error()});
  }
  return {};
}

Result<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                std::string_view bytes) {
  auto replaced = replace_file_atomically(target, bytes);
  if (!replaced) return fail(std::move(replaced).error().detail);
  return {};
}

// For example, ".tmpAb3xYz" matches, while ".tmpAb3xY" (five characters) and ".tmp-b3xYz" do not.
bool is_atomic_write_temporary(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  return name.size() == kSuffixLength &&
         name.find_first_not_of(kSuffixAlphabet) == std::string_view::npos;
}

void remove_atomic_write_leftovers(const std::filesystem::path& dir) {
  std::error_code error;
  // Errors are stored in error, never thrown, so a missing directory or a failed step ends the
  // loop without a report.
  std::filesystem::directory_iterator entries(dir, error);
  for (auto end = std::filesystem::directory_iterator(); !error && entries != end;
       entries.increment(error)) {
    const auto& entry = *entries;
    std::error_code type_error;
    // symlink_status: a link of that name is not the writer's, and is not followed either.
    if (is_atomic_write_temporary(entry.path().filename().native()) &&
        entry.symlink_status(type_error).type() == std::filesystem::file_type::regular) {
      ::unlink(entry.path().c_str());
    }
  }
}

Result<void, std::string> create_missing_directories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& component : dir) {
    partial /= component;
    // EEXIST is accepted for every component, including a file of that name; the stat below
    // catches a final component that is not a directory. For "/a/b", mkdir runs on "/", "/a" and
    // "/a/b".
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      return fail(errno_text("create " + partial.string()));
    }
  }
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return fail(errno_text("stat " + dir.string()));
  if (!S_ISDIR(info.st_mode)) return fail(dir.string() + " is not a directory");
  return {};
}

}  // namespace quill::platform
