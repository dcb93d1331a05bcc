#include "platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quill::platform {
namespace {

constexpr const char* kApplicationIdentifier = "com.quillmarket.desktop";

std::filesystem::path home_directory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

// A relative XDG_DATA_HOME is ignored, as the base-directory rules ask: it would make the data
// directory depend on the working directory.
std::filesystem::path user_data_directory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    std::filesystem::path named(xdg);
    if (named.is_absolute()) return named;
  }
  std::filesystem::path home = home_directory();
  if (home.empty()) return {};
  return home / ".local" / "share";
}

}  // namespace

std::filesystem::path application_data_directory() {
  std::filesystem::path base = user_data_directory();
  if (base.empty()) return {};
  return base / kApplicationIdentifier;
}

}  // namespace quill::platform
