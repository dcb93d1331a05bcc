/*
 * Parses and orders Semantic Versioning strings. parse_semver removes and checks build metadata,
 * then the pre-release part, and then requires exactly three core numbers, keeping each part as
 * text. compare_semver orders by the core numbers and then by the pre-release identifiers. It
 * compares numbers by length first, which is sound only because leading zeros are refused.
 */
#include "updater/semver.h"

#include <algorithm>

namespace quill::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// "0" passes, and so does "10", but "01" fails.
bool is_number_without_leading_zero(std::string_view text) {
  return is_numeric(text) && (text.size() == 1 || text.front() != '0');
}

// Always gives at least one part and keeps empty parts: "1..2" gives three, the middle one empty,
// which valid_identifiers refuses.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Pre-release passes true and refuses "01"; build metadata passes false and accepts it.
bool valid_identifiers(const std::vector<std::string_view>& identifiers, bool numbers_strict) {
  for (auto identifier : identifiers) {
    if (identifier.empty() ||
        !std::all_of(identifier.begin(), identifier.end(), is_identifier_char))
      return false;
    if (numbers_strict && is_numeric(identifier) && !is_number_without_leading_zero(identifier))
      return false;
  }
  return true;
}

int compare_numbers(std::string_view left, std::string_view right) {
  // With no leading zeros, the longer number is larger: "9" against "10" gives -1 from the lengths
  // alone.
  if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
  return left.compare(right);
}

int compare_identifiers(std::string_view left, std::string_view right) {
  const bool left_numeric = is_numeric(left);
  const bool right_numeric = is_numeric(right);
  if (left_numeric && right_numeric) return compare_numbers(left, right);
  // A numeric identifier ranks below an alphanumeric one: 1.0.0-2 precedes 1.0.0-beta.
  if (left_numeric != right_numeric) return left_numeric ? -1 : 1;
  const int order = left.compare(right);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  // Metadata is cut at the first '+' before any dash is sought, so a dash inside the metadata is
  // not read as a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!valid_identifiers(split_dots(text.substr(plus + 1)), false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::vector<std::string_view> prerelease;
  // Later dashes stay in the identifiers: "1.0.0-alpha-1" gives the one identifier "alpha-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    prerelease = split_dots(text.substr(dash + 1));
    if (!valid_identifiers(prerelease, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto core = split_dots(text);
  // "1.2.3-rc.1" reaches here as "1.2.3" and passes, while "v1.2.3" and "1.2" fail.
  if (core.size() != 3 || !std::all_of(core.begin(), core.end(), is_number_without_leading_zero))
    return std::nullopt;
  SemVer version{std::string(core[0]), std::string(core[1]), std::string(core[2]), {}};
  for (auto identifier : prerelease) version.prerelease.emplace_back(identifier);
  return version;
}

int compare_semver(const SemVer& left, const SemVer& right) {
  for (auto [a, b] : {std::pair{&left.major, &right.major}, std::pair{&left.minor, &right.minor},
                      std::pair{&left.patch, &right.patch}}) {
    if (const int order = compare_numbers(*a, *b); order != 0) return sign(order);
  }
  // A version without pre-release identifiers ranks above any pre-release of it.
  if (left.prerelease.empty() || right.prerelease.empty())
    return left.prerelease.empty() == right.prerelease.empty() ? 0
           : left.prerelease.empty()                           ? 1
                                                               : -1;
  // When one list is a prefix of the other, the shorter ranks lower: 1.0.0-alpha precedes
  // 1.0.0-alpha.1.
  const auto common = std::min(left.prerelease.size(), right.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = compare_identifiers(left.prerelease[i], right.prerelease[i]); order != 0)
      return order;
  }
  if (left.prerelease.size() == right.prerelease.size()) return 0;
  return left.prerelease.size() < right.prerelease.size() ? -1 : 1;
}

}  // namespace quill::updater
