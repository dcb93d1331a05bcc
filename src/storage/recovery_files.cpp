/*
 * Stores recovery records as files named key plus ".json" in a "recovery" subdirectory of the data
 * directory. Every operation validates the key and creates the directory when missing. The first
 * use of a directory in a run clears temporary files left by interrupted atomic writes. Reads
 * accept only regular files holding valid UTF-8. Writes go through atomic replacement, and a
 * delete of a missing record succeeds.
 */
#include "storage/recovery_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "base/try.h"
#include "platform/atomic_file.h"
#include "storage/storage_keys.h"
#include "storage/utf8_text.h"

namespace quill::storage {
namespace {

constexpr const char* kRecoveryDirectoryName = "recovery";
constexpr const char* kRecordExtension = ".json";

// A write that a crash cut short leaves its temporary file behind. The first use of the directory
// in a run removes such files: the caller holds the storage lock, under which every write of the
// directory runs, so none of them belongs to a write in progress; later temporaries are the
// writer's own to remove.
void remove_leftovers_on_first_use(const std::filesystem::path& dir) {
  // Commands run on the blocking pool, so the set of cleared directories is guarded by a mutex. A
  // path is cleared only once per process, when insert reports it as new.
  static std::mutex guard;
  static std::set<std::filesystem::path> cleared;
  std::lock_guard hold(guard);
  if (cleared.insert(dir).second) platform::remove_atomic_write_leftovers(dir);
}

// Creates the recovery directory on every call, reads included.
Result<std::filesystem::path, WalletError> recovery_file_path(const std::filesystem::path& data_dir,
                                                              const std::string& key) {
  // A key with the recovery prefix that is not exactly a valid recovery key is refused here with
  // the recovery message.
  if (!is_storage_key(key)) return invalid_params_error("Invalid recovery key.");
  if (data_dir.empty()) return invalid_params_error("Recovery directory unavailable.");
  std::filesystem::path dir = data_dir / kRecoveryDirectoryName;
  if (!platform::create_missing_directories(dir)) {
    return invalid_params_error("Recovery directory unavailable.");
  }
  remove_leftovers_on_first_use(dir);
  return dir / (key + kRecordExtension);
}

enum class ReadOutcome { text, missing, failed };

// Opened without blocking so that a FIFO in the record's place cannot stall the storage lock.
ReadOutcome read_record(const std::filesystem::path& path, std::string& text) {
  // A missing file is not an error and reads as null; any other open failure is a failed read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
  struct stat info {};
  // Anything other than a regular file, such as a directory or a FIFO, fails without being read.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[16384];
  while (ok) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; a read of 0 bytes is end of file and anything
    // negative is failure.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // An empty regular file is valid UTF-8 and yields an empty string, not null.
  return ok && is_valid_utf8(text) ? ReadOutcome::text : ReadOutcome::failed;
}

// Maps each failed step of the atomic write to its message. commit, and any step value not listed,
// falls through to the last return.
WalletError atomic_write_error(platform::AtomicWriteStep step) {
  switch (step) {
    case platform::AtomicWriteStep::create_temporary:
      return invalid_params_error("Recovery storage unavailable.");
    case platform::AtomicWriteStep::write:
      return invalid_params_error("Recovery could not be saved.");
    case platform::AtomicWriteStep::commit:
      break;
  }
  return invalid_params_error("Recovery could not be committed.");
}

}  // namespace

Result<nlohmann::json, WalletError> recovery_get(const std::filesystem::path& data_dir,
                                                 const std::string& key) {
  QUILL_TRY(path, recovery_file_path(data_dir, key));
  std::string text;
  switch (read_record(path, text)) {
    case ReadOutcome::text:
      return nlohmann::json(std::move(text));
    case ReadOutcome::missing:
      return nlohmann::json(nullptr);
    case ReadOutcome::failed:
      break;
  }
  return invalid_params_error("Pending transaction recovery could not be read.");
}

Result<nlohmann::json, WalletError> recovery_set(const std::filesystem::path& data_dir,
                                                 const std::string& key, const std::string& value) {
  QUILL_TRY(path, recovery_file_path(data_dir, key));
  if (auto written = platform::replace_file_atomically(path, value); !written) {
    return atomic_write_error(written.error().step);
  }
  return nlohmann::json(nullptr);
}

Result<nlohmann::json, WalletError> recovery_delete(const std::filesystem::path& data_dir,
                                                    const std::string& key) {
  QUILL_TRY(path, recovery_file_path(data_dir, key));
  // Deleting a record that does not exist counts as success.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return invalid_params_error("Recovery could not be removed.");
  }
  return nlohmann::json(nullptr);
}

bool recovery_directory_is_clear(const std::filesystem::path& data_dir) {
  // With no data directory the answer is false, never clear.
  if (data_dir.empty()) return false;
  std::error_code error;
  std::filesystem::directory_iterator entries(data_dir / kRecoveryDirectoryName, error);
  // Only a missing directory counts as clear; any other listing error answers false.
  if (error) return error == std::errc::no_such_file_or_directory;
  for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    // Only names starting with the recovery route prefix count, so record files and nothing else
    // keep the directory from being clear.
    if (entries->path().filename().native().starts_with(kRecoveryRoutePrefix)) return false;
  }
  // An error met partway through the listing also answers false.
  return !error;
}

}  // namespace quill::storage
