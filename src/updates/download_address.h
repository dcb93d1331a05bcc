#pragma once

#include <string_view>

namespace quill::updates {

// The only package addresses the program downloads from: https on `cdn_host` with no other port
// than 443, no credentials, query or fragment, under "/quillchain/desktop/<version>/". The
// address is taken as the feed wrote it; forms that would need normalising (upper case, dot
// segments, backslashes) are refused rather than normalised.
bool is_accepted_download_address(std::string_view address, std::string_view version,
                                  std::string_view cdn_host);

}  // namespace quill::updates
