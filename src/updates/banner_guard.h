#pragma once

#include <string_view>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"
#include "url/parsed_url.h"

namespace quill::updates {

// The banner page's own address: http, https or the local scheme, on "localhost" or the local
// asset host, path exactly "/updater.html". Port, credentials, query and fragment are not examined.
bool is_update_banner_url(const ParsedUrl& url);

// The local update banner in the `updater` web view: 4001 when the caller's URL cannot be read,
// -32602 "Only the local update banner may use this command." for any other caller.
Result<void, WalletError> require_update_banner(const CallingView& caller);

// Navigation hook of the banner web view: only its own page.
bool updater_on_navigation(std::string_view target_url);

// New-window hook of the banner web view: nothing ever opens.
inline bool updater_on_new_window(std::string_view /*requested_url*/) { return false; }

}  // namespace quill::updates
