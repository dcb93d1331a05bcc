#pragma once

#include <string_view>

#include "url/parsed_url.h"

namespace quill::policy {

// The only URLs the market web view may load and from which the market page may use the wallet:
// https on the market host, no port or credentials, and one of the market's routes.
bool is_allowed_market_url(const ParsedUrl& url);

// True when every character may stand in a user handle (true for an empty text).
bool is_route_segment_char(std::string_view text);

}  // namespace quill::policy
