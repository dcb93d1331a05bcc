#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace quill::updater {

// Verifies `data` against a minisign signature file's text with a minisign public-key file's
// text. Both the prehashed ("ED", BLAKE2b-512) and the legacy ("Ed") signatures are accepted; the
// key ids must match and the global signature must cover the trusted comment.
Result<void, std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                          std::string_view public_key_file);

// The same, with both files given as the base64 text of their contents (the form the feed and
// the compiled configuration carry).
Result<void, std::string> verify_minisign_base64(std::string_view data,
                                                 std::string_view signature_base64,
                                                 std::string_view public_key_base64);

}  // namespace quill::updater
