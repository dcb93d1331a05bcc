#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::updater {

// A package written to a directory of its own, made fresh under `base` with mode 0700 and owned by
// whoever writes it; the file inside is created exclusively and never through a link. Under a base
// that is sticky or writable only by its owner (as /tmp and /var/tmp are), other users can neither
// change the file nor put another in its place. Both are removed with the object.
class PackageFile {
 public:
  static Result<PackageFile, std::string> write(const std::filesystem::path& base,
                                                std::string_view bytes);

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&&) = delete;
  ~PackageFile();

  const std::string& path() const { return path_; }

 private:
  explicit PackageFile(std::string directory)
      : directory_(std::move(directory)), path_(directory_ + "/update.deb") {}

  std::string directory_;
  std::string path_;
};

}  // namespace quill::updater
