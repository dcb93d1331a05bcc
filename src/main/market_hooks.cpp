#include "main/market_hooks.h"

#include "broker/broker.h"
#include "platform/link_opener.h"
#include "policy/external_link.h"
#include "policy/market_url.h"
#include "policy/parsed_url.h"

namespace quill::market {
namespace {

bool allowed(const std::string& url) {
  auto parsed = policy::parse_url(url);
  return parsed && policy::is_allowed_market_url(*parsed);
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
  };
  return hooks;
}

}  // namespace quill::market
