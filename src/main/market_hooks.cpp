#include "main/market_hooks.h"

#include <chrono>
#include <memory>

#include "broker/broker.h"
#include "main/market_crashes.h"
#include "main/market_window.h"
#include "platform/link_opener.h"
#include "policy/external_link.h"
#include "policy/market_url.h"
#include "policy/parsed_url.h"

namespace quill::market {
namespace {

constexpr const char* kCrashNotice = "The market page stopped working.";
constexpr const char* kReloadButton = "Reload";

bool allowed(const std::string& url) {
  auto parsed = policy::parse_url(url);
  return parsed && policy::is_allowed_market_url(*parsed);
}

void reload_market(shell::App& app) {
  if (shell::WebView* view = app.web_view(kMarketLabel)) view->reload();
}

// The page's requests die with it; the page comes back by itself once, after that at a press.
void market_page_lost(shell::App& app, MarketCrashes& crashes) {
  if (auto* broker = app.state<broker::Broker>()) broker::cancel_pending_requests(*broker);
  if (crashes.reload_after_crash(std::chrono::steady_clock::now())) return reload_market(app);
  if (shell::Window* window = app.window(kMarketLabel)) {
    window->show_notice(kCrashNotice, kReloadButton, [&app] { reload_market(app); });
  }
}

}  // namespace

void open_external_link(const std::string& url) {
  auto parsed = policy::parse_url(url);
  if (parsed && policy::should_open_externally(*parsed)) platform::open_in_browser(url);
}

shell::WebViewHooks market_hooks(shell::App& app) {
  shell::WebViewHooks hooks;
  // Every navigation attempt, allowed or not, voids the wallet requests under way.
  hooks.on_navigation = [&app](const std::string& url) {
    if (auto* broker = app.state<broker::Broker>()) broker::cancel_pending_requests(*broker);
    if (allowed(url)) return true;
    open_external_link(url);
    return false;
  };
  hooks.on_new_window = [](const std::string& url) { open_external_link(url); };
  hooks.on_page_load = [&app](shell::PageLoadEvent event) {
    if (event != shell::PageLoadEvent::kStarted) return;
    if (auto* broker = app.state<broker::Broker>()) broker::cancel_pending_requests(*broker);
    if (shell::Window* window = app.window(kMarketLabel)) window->hide_notice();
  };
  hooks.on_web_process_terminated = [&app, crashes = std::make_shared<MarketCrashes>()] {
    market_page_lost(app, *crashes);
  };
  return hooks;
}

}  // namespace quill::market
