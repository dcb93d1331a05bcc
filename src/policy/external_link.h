#pragma once

#include "url/parsed_url.h"

namespace quill::policy {

// Whether a refused link may go to the desktop's browser: https with a host and no credentials.
// The port is not examined. The whole text, query and fragment included, is what gets opened.
bool should_open_externally(const ParsedUrl& url);

}  // namespace quill::policy
