#include "main/market_hooks.h"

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

shell::WebViewHooks market_hooks(shell::App&) {
  shell::WebViewHooks hooks;
  hooks.on_navigation = [](const std::string& url) {
    if (allowed(url)) return true;
    open_external_link(url);
    return false;
  };
  hooks.on_new_window = [](const std::string& url) { open_external_link(url); };
  return hooks;
}

}  // namespace quill::market
