/*
 * Decides which callers and navigations belong to the update banner. The command check and the
 * navigation hook both parse the URL and apply the same local-page test for the updater page path.
 */
#include "updates/banner_guard.h"

#include "command/local_pages.h"
#include "policy/caller_guards.h"
#include "updates/update_host.h"

namespace quill::updates {
namespace {

constexpr std::string_view kNotBanner = "Only the local update banner may use this command.";

}  // namespace

bool is_update_banner_url(const ParsedUrl& url) {
  return policy::is_local_page_url(url, kUpdaterPagePath);
}

Result<void, WalletError> require_update_banner(const CallingView& caller) {
  const auto text = caller.current_url();
  // An unreadable URL answers a cancellation, not the foreign-caller error.
  if (!text) return wallet_cancelled_error();
  const auto url = parse_url(*text);
  // Both must match. The banner page loaded in another view is refused, and so is another page in
  // the updater view.
  if (caller.label() != kUpdaterLabel || !url || !is_update_banner_url(*url))
    return invalid_params_error(std::string(kNotBanner));
  return {};
}

bool updater_on_navigation(std::string_view target_url) {
  const auto url = parse_url(target_url);
  // A target that cannot be parsed is refused, so the view stays on its page.
  return url && is_update_banner_url(*url);
}

}  // namespace quill::updates
