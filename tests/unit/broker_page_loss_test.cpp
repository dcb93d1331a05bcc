// Messages that never reach the wallet page, and a wallet page whose web process ended.
#include <algorithm>
#include <string>
#include <vector>

#include "broker/desktop_event.h"
#include "broker/wallet_session.h"
#include "support/broker_fakes.h"

namespace quill::broker::testing {
namespace {

using json = nlohmann::ordered_json;

// Reads the host's recorded call list once and tells whether the exact string appears anywhere in
// it.
bool called(FakeHost& host, const std::string& call) {
  auto calls = host.state().calls;
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Thirty-two requests fill every place the broker has, so freeing them is seen when a 33rd still
// goes through.
TEST_F(RelayFixture, UndeliveredMessageEndsItsRequestAndFreesItsPlace) {
  register_page();
  std::vector<std::future<Reply>> requests;
  for (int i = 0; i < 32; ++i) requests.push_back(request("eth_call", json::array()));
  ASSERT_TRUE(channel->wait_for(32));
  // Each of the 32 sent messages, by its position in the channel, is reported as never delivered.
  for (std::size_t i = 0; i < 32; ++i) channel->report_undelivered(i);
  for (auto& future : requests) EXPECT_EQ(outcome(future).error(), cancelled());
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_EQ(in_flight_count(), 0u);

  // Every place is free again.
  auto next = request("eth_call", json::array());
  // The 33rd message has id 33, since ids keep counting from 1, and it is answered under epoch 0
  // because undelivered messages did not advance the epoch.
  ASSERT_TRUE(channel->wait_for(33));
  auto wallet = wallet_caller();
  ASSERT_TRUE(wallet_result(wallet, broker, 33, 0, json("answered"), std::nullopt).ok());
  EXPECT_EQ(*outcome(next), "answered");
}

TEST_F(RelayFixture, LostPageEndsItsRequestsAndIsLoadedAgainByTheNextOne) {
  register_page();
  auto held = request("eth_call", json::array());
  ASSERT_TRUE(channel->wait_for(1));
  auto answered = request("eth_accounts", json::array());
  ASSERT_TRUE(channel->wait_for(2));
  auto wallet = wallet_caller();
  // Answered, never reported finished.
  ASSERT_TRUE(wallet_result(wallet, broker, 2, 0, json(1), std::nullopt).ok());
  // Request 2 is answered but never finished, so its id is still in flight when the page is lost.
  EXPECT_TRUE(outcome(answered).ok());

  // Losing the page cancels the held request, raises the epoch from 0 to 1, frees every pending
  // and in-flight place, and clears the channel and the loading flag.
  host.lose_wallet_page();
  EXPECT_EQ(outcome(held).error(), cancelled());
  EXPECT_EQ(broker.epoch.load(), 1u);
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_EQ(in_flight_count(), 0u);
  {
    std::lock_guard lock(broker.inner_mutex);
    EXPECT_EQ(broker.inner.channel, nullptr);
    EXPECT_FALSE(broker.inner.loading);
  }
  // Nothing goes to the lost page, not even the cancellation.
  EXPECT_EQ(channel->messages().size(), 2u);
  // The page is not reloaded on loss; only a later request asks for the reload.
  EXPECT_EQ(host.state().reloads, 0);

  auto next = request("eth_call", json::array());
  auto along = request("eth_call", json::array());
  // Both requests arrive while no page is registered; polling up to kHangGuard waits for the first
  // to start the one reload.
  auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (host.state().reloads < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  {
    std::lock_guard lock(broker.inner_mutex);
    EXPECT_TRUE(broker.inner.loading);
  }
  auto reloaded = std::make_shared<RecordingChannel>();
  // Registering a new channel stands for the reloaded page coming up, and both waiting requests
  // are then sent on it.
  ASSERT_TRUE(wallet_ready(wallet, broker, reloaded).ok());
  ASSERT_TRUE(reloaded->wait_for(2));
  // One reload for both, and no second view.
  EXPECT_EQ(host.state().reloads, 1);
  EXPECT_EQ(host.state().adds, 1);
  for (const auto& message : reloaded->messages()) {
    // Each is answered under the new epoch 1 with its own id as the result, so the sorted answers
    // are 3 and 4, ids 1 and 2 having been used before the loss.
    ASSERT_TRUE(wallet_result(wallet, broker, message["id"], 1, message["id"], std::nullopt).ok());
  }
  auto ids = std::vector<json>{*outcome(next), *outcome(along)};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<json>{3, 4}));
}

TEST_F(RelayFixture, FailedReloadOfALostPageIsTriedAgain) {
  auto first = request("eth_call", json::array());
  ASSERT_TRUE(host.wait_for_adds(1));
  register_page();
  ASSERT_TRUE(channel->wait_for(1));
  host.lose_wallet_page();
  EXPECT_EQ(outcome(first).error(), cancelled());

  // With reloading made to fail, the request ends cancelled and the loading flag goes back to
  // false, so the next request tries the reload again instead of waiting on a load that never
  // comes.
  host.update([](FakeHost::State& s) { s.reload_succeeds = false; });
  auto refused = request("eth_call", json::array());
  EXPECT_EQ(outcome(refused).error(), cancelled());
  {
    std::lock_guard lock(broker.inner_mutex);
    EXPECT_FALSE(broker.inner.loading);
  }
  host.update([](FakeHost::State& s) { s.reload_succeeds = true; });
  auto retried = request("eth_call", json::array());
  auto wallet = wallet_caller();
  auto reloaded = std::make_shared<RecordingChannel>();
  auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  // Two reloads are expected: the refused one and the retry.
  while (host.state().reloads < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(wallet_ready(wallet, broker, reloaded).ok());
  ASSERT_TRUE(reloaded->wait_for(1));
  EXPECT_EQ(host.state().reloads, 2);
}

TEST_F(RelayFixture, LostPageHidesAShownPopover) {
  auto first = request("eth_call", json::array());
  ASSERT_TRUE(host.wait_for_adds(1));
  register_page();
  ASSERT_TRUE(channel->wait_for(1));
  auto wallet = wallet_caller();
  // Shows the popover, so losing the page has something to undo.
  ASSERT_TRUE(wallet_visible(wallet, broker, host, true).ok());
  host.lose_wallet_page();
  {
    std::lock_guard lock(broker.inner_mutex);
    EXPECT_FALSE(broker.inner.popover_visible);
  }
  auto calls = host.state().calls;
  auto shown = std::find(calls.begin(), calls.end(), "show wallet");
  ASSERT_NE(shown, calls.end());
  // After showing, the calls are focus, paint, layout and the visibility event; the loss then adds
  // hide, modeless, protection off and focus back to the market view, in that order.
  EXPECT_EQ(std::vector<std::string>(shown + 1, calls.end()),
            (std::vector<std::string>{
                "focus wallet",
                "painted wallet",
                "layout",
                "eval " + desktop_event_script("visibilityChanged", true),
                "hide wallet",
                "modeless wallet",
                "protect off",
                "focus market",
            }));
}

TEST_F(RelayFixture, LostHiddenPageLeavesTheViewsAlone) {
  auto first = request("eth_call", json::array());
  ASSERT_TRUE(host.wait_for_adds(1));
  register_page();
  ASSERT_TRUE(channel->wait_for(1));
  // The popover was never shown, so the loss must not move focus or lay out the views again.
  host.lose_wallet_page();
  EXPECT_FALSE(called(host, "focus market"));
  EXPECT_FALSE(called(host, "layout"));
}

}  // namespace
}  // namespace quill::broker::testing
