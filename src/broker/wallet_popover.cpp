#include "broker/wallet_popover.h"

#include <chrono>

#include "broker/wallet_session.h"
#include "command/local_pages.h"
#include "url/parsed_url.h"

namespace quill::broker {
namespace {

void clear_loading(Broker& broker) {
  std::lock_guard lock(broker.inner_mutex);
  broker.inner.loading = false;
}

// The first request after the page's web process ended takes it upon itself to load the page
// again; it then waits for the page like the first request of all.
bool take_lost_page(Broker& broker) {
  std::lock_guard lock(broker.inner_mutex);
  if (!broker.inner.page_lost) return false;
  broker.inner.page_lost = false;
  broker.inner.loading = true;
  broker.inner.page_load_ended.reset();
  return true;
}

// Wakes the requests that wait for the page, which then give it a bounded time to register.
void note_page_load_ended(Broker& broker) {
  {
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.page_load_ended = std::chrono::steady_clock::now();
  }
  broker.ready.notify_all();
}

Result<void, WalletError> reload_lost_page(Broker& broker, WalletHost& host) {
  if (host.reload_web_view(kWalletLabel)) return {};
  std::lock_guard lock(broker.inner_mutex);
  broker.inner.page_lost = true;
  broker.inner.loading = false;
  return wallet_cancelled_error();
}

// Nothing the lost page was given will be answered or reported finished, and it never registers.
void wallet_page_lost(Broker& broker, WalletHost& host) {
  bool shown = false;
  {
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.channel.reset();
    broker.inner.in_flight.clear();
    broker.inner.loading = false;
    broker.inner.page_lost = true;
    shown = broker.inner.popover_visible;
  }
  note_page_load_ended(broker);
  cancel_pending_requests(broker);
  // An empty view must not stay over the market page and take its input.
  if (shown) {
    record_popover_visible(broker, host, false);
    hide_wallet_view(host);
  }
}

}  // namespace

Result<void, WalletError> open_wallet_popover(Broker& broker, WalletHost& host) {
  // Only a view that exists can have lost its page.
  if (take_lost_page(broker)) return reload_lost_page(broker, host);
  if (host.web_view_exists(kWalletLabel)) return {};
  {
    std::lock_guard lock(broker.inner_mutex);
    // Another request is creating the view, or its page is still starting.
    if (broker.inner.loading) return {};
    broker.inner.loading = true;
    broker.inner.page_load_ended.reset();
  }
  auto size = host.market_inner_size();
  if (!size) {
    clear_loading(broker);
    return wallet_cancelled_error();
  }
  auto on_page_lost = [&broker](WalletHost& shell) { wallet_page_lost(broker, shell); };
  auto on_page_loaded = [&broker] { note_page_load_ended(broker); };
  if (!host.add_wallet_web_view(*size, on_page_loaded, on_page_lost)) {
    clear_loading(broker);
    // Another request created the view after the first test and its page has registered
    // already (else `loading` would still be set): the popover exists.
    if (host.web_view_exists(kWalletLabel)) return {};
    return invalid_params_error("Could not open the wallet popover.");
  }
  // The page loads anyway and clears `loading` when it registers.
  if (!host.set_web_view_shown(kWalletLabel, false)) return fail(wallet_cancelled_error());
  return {};
}

bool wallet_on_navigation(const std::string& url) {
  auto parsed = parse_url(url);
  if (!parsed || !parsed->host) return false;
  bool local_host = *parsed->host == "localhost" || *parsed->host == kLocalHost;
  return local_host && parsed->path == kWalletPagePath;
}

}  // namespace quill::broker
