#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quill::shell {

// What the local scheme answers for one address.
struct LocalResponse {
  std::string mime_type;
  std::string body;
  std::map<std::string, std::string> headers;
};

// The response for quill://<host><path>, or nothing for an address the asset table lacks.
std::optional<LocalResponse> local_response(std::string_view content_security_policy,
                                            std::string_view host, std::string_view path);

// Serves the compiled-in asset table as quill://localhost/<path>, every response under the local
// page policy.
void register_local_scheme(WebKitWebContext* context, std::string content_security_policy);

}  // namespace quill::shell
