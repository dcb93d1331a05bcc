#pragma once

#include "url/parsed_url.h"

namespace quill::policy {

// about:blank and about:srcdoc: documents that a page writes itself into its frames, which load
// nothing from anywhere.
bool is_inert_document(const ParsedUrl& url);

}  // namespace quill::policy
