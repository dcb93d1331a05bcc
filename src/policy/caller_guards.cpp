/*
 * Guards that decide which web view, on which URL, may issue a wallet command; each refusal comes
 * back as a WalletError.
 */
#include "policy/caller_guards.h"

#include <string_view>

#include "command/local_pages.h"
#include "command/view_labels.h"
#include "policy/market_url.h"
#include "url/parsed_url.h"

namespace quill::policy {
namespace {

constexpr std::string_view kNotLocalWallet = "Only the local wallet may use this command.";

}  // namespace

bool is_local_page_url(const ParsedUrl& url, std::string_view path) {
  const bool scheme_ok =
      url.scheme == "http" || url.scheme == "https" || url.scheme == kLocalScheme;
  const bool host_ok = url.host == "localhost" || url.host == kLocalHost;
  return scheme_ok && host_ok && url.path == path;
}

Result<void, WalletError> require_market_page(const CallingView& view) {
  // The label is checked before the URL, and every refusal, whatever its cause, gives the same
  // cancellation error.
  if (view.label() != kMarketLabel) return fail(wallet_cancelled_error());
  const std::optional<std::string> text = view.current_url();
  if (!text) return fail(wallet_cancelled_error());
  const std::optional<ParsedUrl> url = parse_url(*text);
  if (!url || !is_allowed_market_url(*url)) return fail(wallet_cancelled_error());
  return {};
}

// The URL is read before the label is checked, so a URL that cannot be read gives the cancellation
// error even to a view with another label.
Result<void, WalletError> require_local_wallet(const CallingView& caller) {
  const std::optional<std::string> text = caller.current_url();
  if (!text) return fail(wallet_cancelled_error());
  if (caller.label() != kWalletLabel)
    return fail(invalid_params_error(std::string(kNotLocalWallet)));
  const std::optional<ParsedUrl> url = parse_url(*text);
  if (!url || !is_local_page_url(*url, kWalletPagePath)) {
    return fail(invalid_params_error(std::string(kNotLocalWallet)));
  }
  return {};
}

}  // namespace quill::policy
