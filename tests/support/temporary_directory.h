#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quill::testing {

// A fresh directory under the system's temporary directory, removed with everything in it when
// this object goes.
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

std::string read_file(const std::filesystem::path& path);
// Replaces the file by renaming a finished copy over it, so a reader never sees half of it.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quill::testing
