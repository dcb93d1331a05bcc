#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::updater {

// A Semantic Versioning 2.0 version. Numbers are kept as their decimal text (no leading zeros), so
// arbitrarily long numbers compare correctly.
struct SemVer {
  std::string major;
  std::string minor;
  std::string patch;
  std::vector<std::string> prerelease;
};

// Refuses anything that is not a complete version: no "v" prefix, no leading zeros, no empty
// identifiers. Build metadata is checked and dropped, as it takes no part in precedence.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence order: negative, zero or positive.
int compare_semver(const SemVer& left, const SemVer& right);

}  // namespace quill::updater
