#pragma once

#include <string_view>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"

namespace quill {
struct ParsedUrl;
}  // namespace quill

namespace quill::policy {

// A page of our own: http, https or the shell's local scheme, on "localhost" or the local asset
// host, with exactly that path. Port, credentials, query and fragment are not examined.
bool is_local_page_url(const ParsedUrl& url, std::string_view path);

// The market web view on an allowed market URL; any refusal is 4001 "Wallet request cancelled.".
Result<void, WalletError> require_market_page(const CallingView& view);

// The local wallet page in the wallet web view: 4001 when the caller's URL cannot be read, -32602
// "Only the local wallet may use this command." for any other caller.
Result<void, WalletError> require_local_wallet(const CallingView& caller);

}  // namespace quill::policy
