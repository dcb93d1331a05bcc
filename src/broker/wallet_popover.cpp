#include "broker/wallet_popover.h"

#include "policy/parsed_url.h"
#include "shell/local_scheme_names.h"

namespace quill::broker {
namespace {

void clear_loading(Broker& broker) {
  std::lock_guard lock(broker.inner_mutex);
  broker.inner.loading = false;
}

}  // namespace

Result<void, WalletError> open_wallet_popover(Broker& broker, WalletHost& host) {
  if (host.web_view_exists(kWalletLabel)) return {};
  {
    std::lock_guard lock(broker.inner_mutex);
    // Another request is creating the view, or its page is still starting.
    if (broker.inner.loading) return {};
    broker.inner.loading = true;
  }
  auto size = host.market_inner_size();
  if (!size) {
    clear_loading(broker);
    return fail(wallet_cancelled_error());
  }
  if (!host.add_wallet_web_view(*size)) {
    clear_loading(broker);
    // Another request created the view after the first test and its page has registered
    // already (else `loading` would still be set): the popover exists.
    if (host.web_view_exists(kWalletLabel)) return {};
    return fail(invalid_params_error("Could not open the wallet popover."));
  }
  // The page loads anyway and clears `loading` when it registers.
  if (!host.set_web_view_shown(kWalletLabel, false)) return fail(wallet_cancelled_error());
  return {};
}

bool wallet_on_navigation(const std::string& url) {
  auto parsed = policy::parse_url(url);
  if (!parsed || !parsed->host) return false;
  bool local_host = *parsed->host == "localhost" || *parsed->host == shell::kLocalHost;
  return local_host && parsed->path == kWalletPagePath;
}

}  // namespace quill::broker
