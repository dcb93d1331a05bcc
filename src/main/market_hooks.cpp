#include "main/market_hooks.h"

#include <chrono>
#include <memory>

#include "broker/broker.h"
#include "command/view_labels.h"
#include "main/market_crashes.h"
#include "platform/link_opener.h"
#include "policy/external_link.h"
#include "policy/inert_document.h"
#include "policy/market_url.h"
#include "url/parsed_url.h"

namespace quill::market {
namespace {

constexpr const char* kCrashNotice = "The market page stopped working.";
constexpr const char* kReloadButton = "Reload";

// Any frame's: the market's routes, and the documents a page writes into its own frames.
bool may_load(const std::string& url) {
  auto parsed = parse_url(url);
  return parsed && (policy::is_allowed_market_url(*parsed) || policy::is_inert_document(*parsed));
}

void cancel_wallet_requests(shell::App& app) {
  if (auto* broker = app.state<broker::Broker>()) broker::cancel_pending_requests(*broker);
}

void reload_market(shell::App& app) {
  if (shell::WebView* view = app.web_view(kMarketLabel)) view->reload();
}

// The page's requests die with it; the page comes back by itself once, after that at a press.
void market_page_lost(shell::App& app, MarketCrashes& crashes) {
  cancel_wallet_requests(app);
  if (crashes.reload_after_crash(std::chrono::steady_clock::now())) return reload_market(app);
  if (shell::Window* window = app.window(kMarketLabel)) {
    window->show_notice(kCrashNotice, kReloadButton, [&app] { reload_market(app); });
  }
}

}  // namespace

void open_external_link(const std::string& url) {
  auto parsed = parse_url(url);
  if (parsed && policy::should_open_externally(*parsed)) platform::open_in_browser(url);
}

shell::WebViewHooks market_hooks(shell::App& app) {
  shell::WebViewHooks hooks;
  // The top frame's navigations void the wallet requests under way: every page load that starts,
  // and a refused link that the user followed. A sub-frame's load never does.
  hooks.on_navigation = may_load;
  hooks.on_refused_link = [&app](const std::string& url) {
    cancel_wallet_requests(app);
    open_external_link(url);
  };
  hooks.on_new_window = [](const std::string& url) { open_external_link(url); };
  hooks.on_page_load = [&app](shell::PageLoadEvent event) {
    if (event != shell::PageLoadEvent::kStarted) return;
    cancel_wallet_requests(app);
    if (shell::Window* window = app.window(kMarketLabel)) window->hide_notice();
  };
  hooks.on_web_process_terminated = [&app, crashes = std::make_shared<MarketCrashes>()] {
    market_page_lost(app, *crashes);
  };
  return hooks;
}

}  // namespace quill::market
