/*
 * Decides whether an https URL on the market host names one of the market's known routes. The path
 * is cut into pieces at slashes, and the second piece must be a root word. The number of pieces
 * decides what else is checked: a page word, a user handle, a pack slug, or a card slug with a
 * numeric id.
 */
#include "policy/market_url.h"

#include <algorithm>
#include <array>
#include <vector>

#include "deployment_config.h"

namespace quill::policy {
namespace {

constexpr std::array<std::string_view, 3> kRootWords = {"market", "market2", "quillmarket2"};
constexpr std::array<std::string_view, 9> kPageWords = {"inventory", "profile", "create",
                                                        "studio",    "docs",    "quests",
                                                        "terms",     "privacy", "delete-account"};
constexpr size_t kMaxCardIdDigits = 78;

template <size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

// is_route_segment_char accepts empty text, so emptiness is checked here.
bool is_user_handle(std::string_view text) { return !text.empty() && is_route_segment_char(text); }

bool is_slug(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_lower(c) || is_ascii_digit(c) || c == '-';
  });
}

// Decimal digits only, with no leading zero, so "0" itself is refused; at most 78 digits.
bool is_card_id(std::string_view text) {
  return !text.empty() && text.size() <= kMaxCardIdDigits && text.front() != '0' &&
         std::all_of(text.begin(), text.end(), is_ascii_digit);
}

// The path without its trailing slashes, split at every "/".
std::vector<std::string_view> path_pieces(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    // For "/market/u/alice/" the trailing slash is dropped and the pieces are "", "market", "u",
    // "alice"; "/" becomes a single empty piece.
    pieces.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return pieces;
    start = slash + 1;
  }
}

bool is_market_route(std::string_view path) {
  const std::vector<std::string_view> pieces = path_pieces(path);
  // Two to five pieces are allowed: "/market" gives two and passes; the first piece is never
  // examined.
  if (pieces.size() < 2 || pieces.size() > 5) return false;
  if (!is_one_of(pieces[1], kRootWords)) return false;
  switch (pieces.size()) {
    case 2:
      return true;
    case 3:
      return is_one_of(pieces[2], kPageWords);
    case 4:
      if (pieces[2] == "u") return is_user_handle(pieces[3]);
      if (pieces[2] == "packs") return is_slug(pieces[3]);
      return false;
    default:
      return pieces[2] == "card" && is_slug(pieces[3]) && is_card_id(pieces[4]);
  }
}

}  // namespace

// Accepts letters of either case, digits, '_', '@' and '-'; returns true for empty text.
bool is_route_segment_char(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_lower(c) || is_ascii_upper(c) || is_ascii_digit(c) || c == '_' || c == '@' ||
           c == '-';
  });
}

// Any explicit port is refused; the query and fragment are not examined.
bool is_allowed_market_url(const ParsedUrl& url) {
  return url.scheme == "https" && url.host == quill::deployment::kMarketHost && !url.port &&
         url.username.empty() && !url.password && is_market_route(url.path);
}

}  // namespace quill::policy
