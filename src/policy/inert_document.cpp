#include "policy/inert_document.h"

namespace quill::policy {

bool is_inert_document(const ParsedUrl& url) {
  if (url.scheme != "about" || url.host || !url.username.empty() || url.password) return false;
  // An about:srcdoc with a query is no frame's own document.
  return url.path == "blank" || (url.path == "srcdoc" && !url.query);
}

}  // namespace quill::policy
