// The moments between a request's checks at which other threads change the broker or the
// market page, each made to happen deterministically.
#include <pthread.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <vector>

#include "support/broker_fakes.h"

namespace quill::broker::testing {
namespace {

using json = nlohmann::ordered_json;

const std::string kMarketUrl = "https://" + std::string(deployment::kMarketHost) + "/market";

// The market view; its first URL read (the request's first caller check) gives the market page,
// every later read gives `later`.
class MovingMarketView final : public CallingView {
 public:
  explicit MovingMarketView(std::optional<std::string> later) : later_(std::move(later)) {}
  const std::string& label() const override { return label_; }
  std::optional<std::string> current_url() const override {
    return reads_.fetch_add(1) == 0 ? std::optional<std::string>(kMarketUrl) : later_;
  }

 private:
  std::string label_ = std::string(kMarketLabel);
  std::optional<std::string> later_;
  mutable std::atomic<int> reads_{0};
};

// True once another thread sleeps, or is about to, waiting for `mutex`, which this thread holds:
// glibc marks a contended mutex with 2 before the waiter sleeps.
bool another_thread_waits_for(std::mutex& mutex) {
  return __atomic_load_n(&mutex.native_handle()->__data.__lock, __ATOMIC_ACQUIRE) == 2;
}

class RelayInterleavings : public RelayFixture {
 protected:
  // The error that ended the request; a test failure when the request succeeded.
  static WalletError error_of(std::future<Reply>& future) {
    auto reply = outcome(future);
    if (reply.ok()) {
      ADD_FAILURE() << "the request succeeded with " << reply->dump();
      return {};
    }
    return reply.error();
  }
};

TEST_F(RelayInterleavings, AnswerAfterACancellationAdvancedTheEpochIsRefused) {
  register_page();
  auto held = request("eth_call", json::array());
  ASSERT_TRUE(channel->wait_for(1));
  // A cancellation's first step; it still waits for the lock to drain the request, and the
  // page's answer takes the lock first.
  broker.epoch.fetch_add(1);
  auto wallet = wallet_caller();
  ASSERT_TRUE(wallet_result(wallet, broker, 1, 0, json("signed"), std::nullopt).ok());
  EXPECT_EQ(error_of(held), cancelled());
}

TEST_F(RelayInterleavings, MarketPageIsCheckedAgainBeforeTheRequestIsSent) {
  register_page();
  const std::string market_host(deployment::kMarketHost);
  // Moved with history.pushState (no navigation, so no cancellation), or gone.
  for (const auto& later : std::vector<std::optional<std::string>>{
           "https://" + market_host + "/settings", "https://example.com/market", std::nullopt}) {
    // A request that was sent all the same would end with its reply time-out.
    auto moved = request_as(std::make_shared<MovingMarketView>(later), "eth_call", json::array(),
                            {kNever, 1s, kNever});
    EXPECT_EQ(error_of(moved), cancelled()) << later.value_or("unreadable");
  }
  EXPECT_EQ(channel->messages().size(), 0u);
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_EQ(in_flight_count(), 0u);
}

TEST_F(RelayInterleavings, RestartThatBeginsAfterTheFirstChecksRefusesTheRequest) {
  register_page();
  host.update([](FakeHost::State& s) { s.wallet_view = true; });
  // The installer finds the broker idle while the request is on its way to the page.
  host.on_wallet_lookup([this] {
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.restarting = true;
  });
  auto refused = request("eth_call", json::array(), {kNever, 1s, kNever});
  EXPECT_EQ(error_of(refused),
            invalid_params_error("quillmarket is restarting to finish an update."));
  EXPECT_EQ(channel->messages().size(), 0u);
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_EQ(in_flight_count(), 0u);
}

// The wake-up of a registration that lands after the request registered as a waiter and before
// it looked for the channel must end its wait.
TEST_F(RelayInterleavings, ReadinessBetweenWaiterAndChannelTestIsNotMissed) {
  // The wallet view exists and its page is still starting, so the request will wait for it.
  host.update([](FakeHost::State& s) { s.wallet_view = true; });
  std::latch at_lookup(1);
  std::latch lock_taken(1);
  host.on_wallet_lookup([&] {
    at_lookup.count_down();
    lock_taken.wait();
  });
  auto waiting = request("eth_call", json::array(), {kHangGuard / 2, kNever, kNever});
  at_lookup.wait();
  {
    std::unique_lock held(broker.inner_mutex);
    lock_taken.count_down();
    // The request has gone past its waiter registration and now waits for the lock to look
    // for the channel.
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!another_thread_waits_for(broker.inner_mutex) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_TRUE(another_thread_waits_for(broker.inner_mutex));
    // wallet_ready wakes the waiters after its unlock; its channel is left out here, so the
    // request, woken, finds none when it is sent.
    broker.ready.notify_all();
  }
  EXPECT_EQ(error_of(waiting), cancelled());
}

}  // namespace
}  // namespace quill::broker::testing
