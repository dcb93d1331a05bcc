#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::platform {

// The step of an atomic replacement that failed; callers that report each step in their own words
// map it to a message.
enum class AtomicWriteStep {
  create_temporary,  // the temporary file could not be created
  write,             // writing or flushing the temporary file failed
  commit,            // the rename, or opening or flushing the directory, failed
};

struct AtomicWriteError {
  AtomicWriteStep step;
  std::string detail;
};

// Replaces `target` with `bytes` in one step: a temporary file ".tmp" + six random letters or
// digits in the same directory, created new with mode 0600, written, flushed, renamed over the
// target, then the directory flushed. The temporary file is removed on any failure before the
// rename; after a failed directory flush the new content is already in place.
Result<void, AtomicWriteError> replace_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

// The same, for callers that need only a description of the failure.
Result<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                std::string_view bytes);

// Whether `name` is one that replace_file_atomically gives its temporary files.
bool is_atomic_write_temporary(std::string_view name);

// Removes the regular files of `dir` named as replace_file_atomically's temporaries: what writes
// cut short by a crash left. Nothing else is touched. Call it only while no atomic write into
// `dir` can be under way, or it may remove the temporary of a write in progress.
void remove_atomic_write_leftovers(const std::filesystem::path& dir);

// Creates `dir` and any missing parents with mode 0777 less the umask; an existing directory is no
// failure.
Result<void, std::string> create_missing_directories(const std::filesystem::path& dir);

}  // namespace quill::platform
