/*
 * Commands the local wallet page sends about its session and the market window around it. Each of
 * the five commands first passes policy::require_local_wallet on the caller, then acts through the
 * host. wallet_visible pairs record_popover_visible with showing or hiding the wallet view, and
 * the order matters. To hide, it waits for a blank frame and records the popover as hidden before
 * the view goes away. To show, it records the popover first, then makes the view modal, shown and
 * focused. wallet_context reports the broker's epoch along with market_page_active, which reads
 * the market view's URL and window state and then the broker's restarting flag under inner_mutex.
 */
#include "broker/wallet_session.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/try.h"
#include "broker/desktop_event.h"
#include "deployment_config.h"
#include "policy/caller_guards.h"
#include "policy/hex_checks.h"
#include "url/parsed_url.h"

namespace quill::broker {
namespace {

struct Section {
  std::string_view name;
  std::string_view path;
};

// The sections wallet_visit accepts, each mapped to a path under /market on the market host. A
// name not listed here is refused with an invalid-params error.
constexpr std::array<Section, 4> kSections = {{
    {"rules", "/profile?tab=rules"},
    {"profile", "/profile?tab=profile"},
    {"quests", "/quests"},
    {"inventory", "/inventory"},
}};

// True only when every check passes: the market view's URL can be read and passes
// require_market_page, its window reports that it is neither minimized nor unfocused, and the
// broker is not restarting. A window state that cannot be read counts as inactive.
bool market_page_active(Broker& broker, WalletHost& host) {
  auto url = host.web_view_url(kMarketLabel);
  if (!url) return false;
  FixedCallingView market(std::string(kMarketLabel), std::move(url));
  if (!policy::require_market_page(market)) return false;
  auto minimized = host.market_window_minimized();
  if (!minimized || *minimized) return false;
  auto focused = host.market_window_focused();
  if (!focused || !*focused) return false;
  // The restarting flag lives in broker.inner beside other shared state, so it is read under
  // inner_mutex like the popover flag below.
  std::lock_guard lock(broker.inner_mutex);
  return !broker.inner.restarting;
}

}  // namespace

Result<void, WalletError> wallet_session(const CallingView& caller, WalletHost& host,
                                         const std::optional<std::string>& address,
                                         bool connected) {
  QUILL_TRY_VOID(policy::require_local_wallet(caller));
  if (address && !policy::is_address(*address)) return invalid_params_error("Invalid address.");
  auto accounts = nlohmann::ordered_json::array();
  // A disconnected session or an absent address sends []. An address sent with connected false is
  // still validated above but is not announced.
  if (connected && address) accounts.push_back(*address);
  emit_desktop_event(host, "accountsChanged", accounts);
  return {};
}

Result<nlohmann::ordered_json, WalletError> wallet_context(const CallingView& caller,
                                                           Broker& broker, WalletHost& host) {
  QUILL_TRY_VOID(policy::require_local_wallet(caller));
  bool active = market_page_active(broker, host);
  nlohmann::ordered_json context;
  // The epoch is an atomic load taken after the activity check, not under inner_mutex.
  context["epoch"] = broker.epoch.load();
  context["active"] = active;
  return context;
}

void record_popover_visible(Broker& broker, WalletHost& host, bool visible) {
  {
    // The lock covers only the write. It is released before lay_out_views and the event, which
    // call into the host.
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.popover_visible = visible;
  }
  host.lay_out_views();
  // The market page counts as in front only while the popover is hidden and its window is focused.
  // An unreadable focus state counts as unfocused.
  bool in_front = !visible && host.market_window_focused().value_or(false);
  emit_desktop_event(host, "visibilityChanged", in_front);
}

bool hide_wallet_view(WalletHost& host) {
  // The chain stops at the first step that fails, so a failed hide skips the remaining steps and
  // never moves the focus to the market view.
  if (!host.set_web_view_shown(kWalletLabel, false) ||
      !host.set_web_view_modal(kWalletLabel, false) || !host.set_content_protection(false)) {
    return false;
  }
  // The focus goes back to the market view only if that view exists. Its absence does not make the
  // hide fail.
  if (host.web_view_exists(kMarketLabel)) host.focus_web_view(kMarketLabel);
  return true;
}

Result<void, WalletError> wallet_visible(const CallingView& caller, Broker& broker,
                                         WalletHost& host, bool visible) {
  QUILL_TRY_VOID(policy::require_local_wallet(caller));
  const std::string& self = caller.label();
  if (!visible) {
    // A hidden view shows its last frame again when it is next shown: hidden only once it draws
    // nothing, it shows nothing of the dialog it held.
    host.wait_until_blank(self);
    record_popover_visible(broker, host, false);
    if (!hide_wallet_view(host)) return wallet_cancelled_error();
    return {};
  }
  record_popover_visible(broker, host, true);
  // Modal before it is shown: no key typed at the popover, nor anything the market page opens,
  // ever reaches the market page or takes the focus.
  if (!host.set_web_view_modal(self, true) || !host.set_web_view_shown(self, true) ||
      !host.focus_web_view(self)) {
    return wallet_cancelled_error();
  }
  // The answer tells the page that its view is on the screen: an approval's delay counts from
  // the frames drawn after it.
  host.wait_until_painted(self);
  return {};
}

Result<void, WalletError> wallet_visit(const CallingView& caller, WalletHost& host,
                                       const std::string& section) {
  QUILL_TRY_VOID(policy::require_local_wallet(caller));
  const Section* found = nullptr;
  for (const auto& known : kSections) {
    if (known.name == section) found = &known;
  }
  if (found == nullptr) return invalid_params_error("Unknown profile section.");
  std::string target =
      "https://" + std::string(deployment::kMarketHost) + "/market" + std::string(found->path);
  // A target that does not parse is refused as a cancelled request rather than handed to the view.
  if (!parse_url(target)) return wallet_cancelled_error();
  if (!host.navigate_web_view(kMarketLabel, target)) return wallet_cancelled_error();
  return {};
}

Result<void, WalletError> wallet_protection(const CallingView& caller, WalletHost& host,
                                            bool enabled) {
  QUILL_TRY_VOID(policy::require_local_wallet(caller));
  // A failure to change protection is reported to the page as a cancelled request.
  if (!host.set_content_protection(enabled)) return wallet_cancelled_error();
  return {};
}

}  // namespace quill::broker
