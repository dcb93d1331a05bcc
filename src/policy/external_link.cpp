/*
 * Lets through only https links that have a non-empty host and no credentials.
 */
#include "policy/external_link.h"

namespace quill::policy {

bool should_open_externally(const ParsedUrl& url) {
  return url.scheme == "https" && url.host && !url.host->empty() && url.username.empty() &&
         !url.password;
}

}  // namespace quill::policy
