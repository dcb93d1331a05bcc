/*
 * Gives tests whole-file reads, file writes that rename a finished copy over the target, and a
 * scratch directory that the constructor makes with mkdtemp and the destructor removes with
 * everything in it.
 */
#include "support/temporary_directory.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quill::testing {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // The copy sits beside the target with ".new" appended, so the rename stays in one directory; a
  // leftover ".new" file is truncated, not appended to.
  const auto temporary = path.string() + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The inner block has already closed the stream, so all the bytes are flushed before the rename
  // makes them visible under the real name.
  std::filesystem::rename(temporary, path);
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
  // mkdtemp rewrites the six X's in place, which is why the pattern is a mutable string whose
  // buffer is passed.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Owner rights go back on the top directory first, so a test that took them away does not stop
  // remove_all from listing and deleting its entries; errors are swallowed because a destructor
  // must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quill::testing
