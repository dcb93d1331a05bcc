#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

// A URL split into its components exactly as written: nothing is percent-decoded.
struct ParsedUrl {
  std::string scheme;
  std::optional<std::string> host;
  std::optional<int> port;
  std::string username;
  std::optional<std::string> password;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Splits an absolute URL as WebKit reports it (already normalised by its URL parser). Gives
// nothing when the text is not an absolute URL.
std::optional<ParsedUrl> parse_url(std::string_view text);

}  // namespace quill
