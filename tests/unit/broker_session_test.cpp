/*
 * Drives the broker's wallet commands against a FakeHost and compares the exact list of calls the
 * host records, such as eval scripts, layout, show, hide, focus and navigate. Each case builds a
 * fresh FakeHost and a wallet_caller(), so the recorded list starts empty and holds only what the
 * command did. Host conditions are changed through host.update before the command runs. Broker
 * state is set or read straight through broker.inner. A market_caller() checks that wallet-only
 * commands are refused.
 */
#include <string>
#include <vector>

#include "broker/desktop_event.h"
#include "broker/wallet_session.h"
#include "support/broker_fakes.h"

namespace quill::broker::testing {
namespace {

using json = nlohmann::ordered_json;

// Forty hex digits in mixed case after "0x", 42 characters in all; the refused case below has one
// digit more.
const std::string kAddress = "0x" + std::string(20, 'A') + std::string(20, 'f');

// FakeHost records an eval as "eval " plus the script, so expected call lists can be built from an
// event name and value.
std::string event(const char* name, const json& value) {
  return "eval " + desktop_event_script(name, value);
}

// The optional call `?.(` makes the script evaluate to undefined rather than throw when the page
// has not defined the bridge function.
TEST(DesktopEvent, ScriptCallsTheBridgeOptionally) {
  EXPECT_EQ(desktop_event_script("visibilityChanged", false),
            R"(window.__quillDesktopEvent?.({"name":"visibilityChanged","value":false}))");
}

// Only a connected session with an address reports it; being disconnected or having no address
// both report an empty account list.
TEST(WalletSession, ReportsTheAccountToTheMarketPage) {
  struct Case {
    std::optional<std::string> address;
    bool connected;
    json accounts;
  };
  for (const auto& c : std::vector<Case>{{kAddress, true, json::array({kAddress})},
                                         {kAddress, false, json::array()},
                                         {std::nullopt, true, json::array()}}) {
    FakeHost host;
    auto wallet = wallet_caller();
    // A second identical call is reported again rather than skipped, so each expected list holds
    // the event twice.
    ASSERT_TRUE(wallet_session(wallet, host, c.address, c.connected).ok());
    ASSERT_TRUE(wallet_session(wallet, host, c.address, c.connected).ok());
    EXPECT_EQ(host.state().calls, (std::vector<std::string>{event("accountsChanged", c.accounts),
                                                            event("accountsChanged", c.accounts)}));
  }
  FakeHost host;
  auto wallet = wallet_caller();
  // With 41 digits the address is refused before anything reaches the host, as the empty call list
  // checks.
  EXPECT_EQ(wallet_session(wallet, host, "0x" + std::string(41, 'a'), true).error(),
            invalid_params_error("Invalid address."));
  EXPECT_TRUE(host.state().calls.empty());
}

// Every change from the "in front" case, including a focus state that cannot be read (nullopt),
// makes the context inactive.
TEST(WalletContext, ActiveOnlyForTheFocusedMarketPage) {
  struct Case {
    const char* name;
    std::function<void(FakeHost::State&)> change;
    bool restarting;
    bool active;
  };
  std::vector<Case> cases = {
      {"in front", [](FakeHost::State&) {}, false, true},
      {"minimised", [](FakeHost::State& s) { s.minimized = true; }, false, false},
      {"unfocused", [](FakeHost::State& s) { s.focused = false; }, false, false},
      {"state unreadable", [](FakeHost::State& s) { s.focused = std::nullopt; }, false, false},
      {"off route",
       [](FakeHost::State& s) {
         // The market host with a path other than the one the market page uses counts as off
         // route.
         s.market_url = "https://" + std::string(deployment::kMarketHost) + "/settings";
       },
       false, false},
      {"no market view", [](FakeHost::State& s) { s.market_view = false; }, false, false},
      {"restarting", [](FakeHost::State&) {}, true, false},
  };
  for (const auto& c : cases) {
    Broker broker;
    // Each case expects epoch 1 after one cancel_pending_requests on a fresh Broker.
    cancel_pending_requests(broker);
    broker.inner.restarting = c.restarting;
    FakeHost host;
    host.update(c.change);
    auto wallet = wallet_caller();
    auto context = wallet_context(wallet, broker, host);
    ASSERT_TRUE(context.ok()) << c.name;
    // The dump is compared as text, so the key order "epoch" then "active" is part of what is
    // checked.
    EXPECT_EQ(context->dump(),
              std::string(R"({"epoch":1,"active":)") + (c.active ? "true" : "false") + "}")
        << c.name;
  }
  Broker broker;
  FakeHost host;
  auto market = market_caller();
  // The same command from the market page is refused, whatever the host state.
  EXPECT_EQ(wallet_context(market, broker, host).error(),
            invalid_params_error("Only the local wallet may use this command."));
}

// Showing sends visibilityChanged false to the market page before the wallet is shown. Hiding
// blanks the wallet and sends visibilityChanged true before hiding it, then turns protection off
// and focuses the market page.
TEST(WalletVisible, TellsTheMarketPageBeforeShowingAndHandsTheFocusBack) {
  Broker broker;
  FakeHost host;
  auto wallet = wallet_caller();
  // Protection is set on once here; each hide below still records "protect off".
  ASSERT_TRUE(wallet_protection(wallet, host, true).ok());
  ASSERT_TRUE(wallet_visible(wallet, broker, host, true).ok());
  EXPECT_TRUE(broker.inner.popover_visible);
  ASSERT_TRUE(wallet_visible(wallet, broker, host, false).ok());
  EXPECT_FALSE(broker.inner.popover_visible);
  // With the market page already unfocused and the wallet already hidden, a second hide repeats
  // the whole hide sequence, including "focus market".
  host.update([](FakeHost::State& s) { s.focused = false; });
  ASSERT_TRUE(wallet_visible(wallet, broker, host, false).ok());
  EXPECT_EQ(host.state().calls, (std::vector<std::string>{
                                    "protect on",
                                    "layout",
                                    event("visibilityChanged", false),
                                    "modal wallet",
                                    "show wallet",
                                    "focus wallet",
                                    "painted wallet",
                                    "blank wallet",
                                    "layout",
                                    event("visibilityChanged", true),
                                    "hide wallet",
                                    "modeless wallet",
                                    "protect off",
                                    "focus market",
                                    "blank wallet",
                                    "layout",
                                    event("visibilityChanged", false),
                                    "hide wallet",
                                    "modeless wallet",
                                    "protect off",
                                    "focus market",
                                }));
}

// Each known section maps to one fixed path on the market host, and visiting it records a single
// navigate call.
TEST(WalletVisit, SendsTheMarketPageToASection) {
  std::string origin = "https://" + std::string(deployment::kMarketHost);
  for (auto [section, path] :
       std::vector<std::pair<const char*, const char*>>{{"rules", "/market/profile?tab=rules"},
                                                        {"profile", "/market/profile?tab=profile"},
                                                        {"quests", "/market/quests"},
                                                        {"inventory", "/market/inventory"}}) {
    FakeHost host;
    auto wallet = wallet_caller();
    ASSERT_TRUE(wallet_visit(wallet, host, section).ok()) << section;
    EXPECT_EQ(host.state().calls, std::vector<std::string>{"navigate " + origin + path});
  }
  FakeHost host;
  auto wallet = wallet_caller();
  // Section names are matched exactly: a capitalised name, an unknown name and the empty string
  // are all refused.
  for (const char* section : {"Rules", "settings", ""}) {
    EXPECT_EQ(wallet_visit(wallet, host, section).error(),
              invalid_params_error("Unknown profile section."));
  }
  host.update([](FakeHost::State& s) { s.market_view = false; });
  // A valid section with no market view gives the cancelled error rather than an invalid-params
  // one.
  EXPECT_EQ(wallet_visit(wallet, host, "quests").error(), wallet_cancelled_error());
}

}  // namespace
}  // namespace quill::broker::testing
