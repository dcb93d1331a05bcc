#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace quill::shell {

// Serves the compiled-in asset table as quill://localhost/<path>, every response under the local
// page policy.
void register_local_scheme(WebKitWebContext* context, std::string content_security_policy);

}  // namespace quill::shell
