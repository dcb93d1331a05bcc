/*
 * Provides test doubles for the wallet broker. RecordingChannel stands in for the wallet page's
 * end of the channel, FakeHost stands in for the window shell, and RelayFixture runs
 * wallet_request coroutines on a real run-time while the test thread plays the main thread. A test
 * calls request(), waits on the fakes (wait_for, wait_for_adds, wait_for_pending), drives the
 * main-thread callbacks by hand (finish_wallet_load, lose_wallet_page, report_undelivered), and
 * then reads outcome(). Each fake guards its state with its own mutex and copies callbacks out
 * under the lock, then calls them without it. Each copy is taken before the call so that the
 * callback may reenter the fake.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <nlohmann/json.hpp>

#include "broker/broker.h"
#include "broker/wallet_answers.h"
#include "broker/wallet_host.h"
#include "broker/wallet_request.h"
#include "command/calling_view.h"
#include "deployment_config.h"
#include "platform/async/runtime.h"

namespace quill::broker::testing {

using namespace std::chrono_literals;
using Reply = Result<nlohmann::ordered_json, WalletError>;

// An hour, far beyond kHangGuard, so a timeout set to it never fires within a test.
inline constexpr auto kNever = std::chrono::hours(1);
// Guards against a hang; never a measure of speed.
inline constexpr auto kHangGuard = std::chrono::seconds(20);

// The default caller of request(): the market page on the deployment's market host.
inline FixedCallingView market_caller() {
  return {"market", "https://" + std::string(deployment::kMarketHost) + "/market"};
}
inline FixedCallingView wallet_caller() { return {"wallet", "quill://localhost/wallet.html"}; }

// The wallet page's end of the channel: keeps every message text, and what to call when a
// message turns out not to have reached the page.
class RecordingChannel final : public WalletChannel {
 public:
  // When failing, it returns an error and records nothing. Otherwise the parsed message, its raw
  // text and its callback are stored at the same index, so report_undelivered(i) matches
  // messages()[i]. Notifying wakes wait_for.
  Result<void> send(std::string json_text, Undelivered undelivered) override {
    std::lock_guard lock(mutex_);
    if (failing_) return fail(std::string("the page is gone"));
    messages_.push_back(nlohmann::ordered_json::parse(json_text));
    texts_.push_back(std::move(json_text));
    undelivered_.push_back(std::move(undelivered));
    changed_.notify_all();
    return {};
  }
  // Plays the main thread finding that message `index` never reached the page.
  void report_undelivered(std::size_t index) {
    // The callback is copied under the lock and run outside it, so it may call send again without
    // deadlocking on the non-recursive mutex; at() throws for an index not yet sent.
    Undelivered undelivered;
    {
      std::lock_guard lock(mutex_);
      undelivered = undelivered_.at(index);
    }
    if (undelivered) undelivered();
  }
  void set_failing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  // Waits until at least `count` messages arrived; false when the guard passed first.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate form also covers messages that arrived before the wait began, and spurious
    // wakeups.
    return changed_.wait_for(lock, kHangGuard, [&] { return messages_.size() >= count; });
  }
  // Returns a copy, so the caller inspects it without holding the lock.
  std::vector<nlohmann::ordered_json> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::ordered_json> messages_;
  std::vector<std::string> texts_;
  std::vector<Undelivered> undelivered_;
  bool failing_ = false;
};

// The window shell's side, for tests without a window: a market window of fixed state and a
// record of what the broker asked for.
class FakeHost final : public WalletHost {
 public:
  // The defaults describe a visible, focused, unminimized 1440 by 900 market window on the market
  // host, with no wallet view yet. Tests alter the defaults through update().
  struct State {
    bool market_view = true;
    std::optional<std::string> market_url =
        "https://" + std::string(deployment::kMarketHost) + "/market";
    std::optional<PhysicalSize> size = PhysicalSize{1440, 900};
    std::optional<bool> minimized = false;
    std::optional<bool> focused = true;
    bool add_succeeds = true;
    bool reload_succeeds = true;
    bool wallet_view = false;
    // These count attempts, including the ones that fail.
    int adds = 0;
    int reloads = 0;
    std::vector<std::string> calls;
  };

  FakeHost() = default;

  // Only the wallet label runs the hook. The hook is copied and run without the lock so it can
  // call update(). Any label other than the market or wallet label reports false.
  bool web_view_exists(std::string_view label) override {
    if (label == kWalletLabel) {
      std::function<void()> hook;
      {
        std::lock_guard lock(mutex_);
        hook = wallet_lookup_hook_;
      }
      if (hook) hook();
    }
    std::lock_guard lock(mutex_);
    return label == kMarketLabel ? state_.market_view : label == kWalletLabel && state_.wallet_view;
  }
  // Only an existing market view has a URL; every other case gives nullopt.
  std::optional<std::string> web_view_url(std::string_view label) override {
    std::lock_guard lock(mutex_);
    if (label != kMarketLabel || !state_.market_view) return std::nullopt;
    return state_.market_url;
  }
  std::optional<PhysicalSize> market_inner_size() override { return locked().size; }
  std::optional<bool> market_window_minimized() override { return locked().minimized; }
  std::optional<bool> market_window_focused() override { return locked().focused; }
  // The attempt is counted and signalled before add_succeeds is checked, so wait_for_adds also
  // sees failed adds. Only a successful add stores the callbacks that finish_wallet_load and
  // lose_wallet_page later run.
  bool add_wallet_web_view(PhysicalSize, std::function<void()> on_page_loaded,
                           std::function<void(WalletHost&)> on_page_lost) override {
    std::lock_guard lock(mutex_);
    ++state_.adds;
    changed_.notify_all();
    if (!state_.add_succeeds) return false;
    state_.wallet_view = true;
    on_page_loaded_ = std::move(on_page_loaded);
    on_page_lost_ = std::move(on_page_lost);
    return true;
  }
  // Plays the main thread seeing the wallet page's load end.
  void finish_wallet_load() {
    // Needs an earlier successful add_wallet_web_view, which is what stores the callback.
    std::function<void()> loaded;
    {
      std::lock_guard lock(mutex_);
      loaded = on_page_loaded_;
    }
    loaded();
  }
  // Every call is counted. It succeeds only for an existing wallet view while reload_succeeds
  // holds.
  bool reload_web_view(std::string_view label) override {
    std::lock_guard lock(mutex_);
    ++state_.reloads;
    return label == kWalletLabel && state_.wallet_view && state_.reload_succeeds;
  }
  // Plays the main thread seeing the wallet page's web process end.
  void lose_wallet_page() {
    std::function<void(WalletHost&)> lost;
    {
      std::lock_guard lock(mutex_);
      lost = on_page_lost_;
    }
    lost(*this);
  }
  // These record one line each and always report success, e.g. set_web_view_shown("w", false)
  // appends "hide w" to calls.
  bool set_web_view_shown(std::string_view label, bool shown) override {
    return record(std::string(shown ? "show " : "hide ") + std::string(label));
  }
  bool focus_web_view(std::string_view label) override {
    return record("focus " + std::string(label));
  }
  bool set_web_view_modal(std::string_view label, bool modal) override {
    return record(std::string(modal ? "modal " : "modeless ") + std::string(label));
  }
  bool set_content_protection(bool enabled) override {
    return record(enabled ? "protect on" : "protect off");
  }
  bool wait_until_painted(std::string_view label) override {
    return record("painted " + std::string(label));
  }
  bool wait_until_blank(std::string_view label) override {
    return record("blank " + std::string(label));
  }
  // These fail without recording when the view is missing. For the wallet label, the existence
  // check also runs the lookup hook.
  bool navigate_web_view(std::string_view label, const std::string& url) override {
    return web_view_exists(label) && record("navigate " + url);
  }
  bool evaluate_in_web_view(std::string_view label, const std::string& script) override {
    return web_view_exists(label) && record("eval " + script);
  }
  void lay_out_views() override { record("layout"); }

  State state() { return locked(); }
  // The change runs under the lock, so it must not call back into this FakeHost.
  void update(const std::function<void(State&)>& change) {
    std::lock_guard lock(mutex_);
    change(state_);
  }
  // Runs on the requesting thread, holding no lock, each time the broker asks whether the wallet
  // view exists: after a request's first checks, before it looks for the page's channel.
  void on_wallet_lookup(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    wallet_lookup_hook_ = std::move(hook);
  }
  bool wait_for_adds(int count) {
    std::unique_lock lock(mutex_);
    // Notified by add_wallet_web_view; false when the guard passes first.
    return changed_.wait_for(lock, kHangGuard, [&] { return state_.adds >= count; });
  }

 private:
  State locked() {
    std::lock_guard lock(mutex_);
    return state_;
  }
  bool record(std::string call) {
    std::lock_guard lock(mutex_);
    state_.calls.push_back(std::move(call));
    return true;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
  std::function<void()> wallet_lookup_hook_;
  std::function<void()> on_page_loaded_;
  std::function<void(WalletHost&)> on_page_lost_;
};

// A coroutine takes its inputs as parameters: a lambda's captures would not outlive its start.
inline asio::awaitable<void> run_request(std::shared_ptr<const CallingView> caller, Broker& broker,
                                         WalletHost& host, std::string method,
                                         nlohmann::ordered_json params, RelayTimeouts timeouts,
                                         std::shared_ptr<std::promise<Reply>> promise,
                                         std::shared_ptr<std::latch> running) {
  // The promise is fulfilled before the latch counts down, so once TearDown sees the latch open,
  // the reply is already set.
  promise->set_value(co_await wallet_request(*caller, broker, host, std::move(method),
                                             std::move(params), timeouts));
  running->count_down();
}

// Runs wallet_request on the run-time's workers; the test thread plays the main thread.
class RelayFixture : public ::testing::Test {
 protected:
  // All four timeouts default to kNever, so only a test that passes its own timeouts ends a
  // request by time.
  std::future<Reply> request(std::string method, nlohmann::ordered_json params,
                             RelayTimeouts timeouts = {kNever, kNever, kNever, kNever}) {
    return request_from(market_caller(), std::move(method), std::move(params), timeouts);
  }

  std::future<Reply> request_from(FixedCallingView caller, std::string method,
                                  nlohmann::ordered_json params,
                                  RelayTimeouts timeouts = {kNever, kNever, kNever, kNever}) {
    return request_as(std::make_shared<FixedCallingView>(std::move(caller)), std::move(method),
                      std::move(params), timeouts);
  }

  std::future<Reply> request_as(std::shared_ptr<const CallingView> caller, std::string method,
                                nlohmann::ordered_json params,
                                RelayTimeouts timeouts = {kNever, kNever, kNever, kNever}) {
    // The promise and the latch are shared between the coroutine and the fixture, and started_
    // keeps each latch for TearDown.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    auto running = std::make_shared<std::latch>(1);
    started_.push_back(running);
    runtime.spawn(run_request(std::move(caller), broker, host, std::move(method), std::move(params),
                              timeouts, promise, running));
    return future;
  }

  static Reply outcome(std::future<Reply>& future) {
    // A hang records a failure and returns a default WalletError instead of blocking the test
    // forever.
    if (future.wait_for(kHangGuard) != std::future_status::ready) {
      ADD_FAILURE() << "the request never ended";
      return fail(WalletError{});
    }
    return future.get();
  }

  void register_page() {
    auto caller = wallet_caller();
    // Registers the recording channel as the wallet page's end. ASSERT_TRUE ends only this helper,
    // so callers may check HasFatalFailure.
    ASSERT_TRUE(wallet_ready(caller, broker, channel).ok());
  }

  std::size_t pending_count() {
    // Reads the broker's internals under the broker's own inner mutex.
    std::lock_guard lock(broker.inner_mutex);
    return broker.inner.pending.size();
  }
  std::size_t in_flight_count() {
    std::lock_guard lock(broker.inner_mutex);
    return broker.inner.in_flight.size();
  }
  // Waits until the broker holds that many pending requests.
  bool wait_for_pending(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    // Polls each millisecond until the count is reached or kHangGuard passes.
    while (pending_count() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Ends every request still under way, so that none outlives the run-time.
  void TearDown() override {
    // Cancelling and then waking every waiter on broker.ready lets parked requests see the
    // cancellation. Each latch is then awaited, so no coroutine still touches the broker or the
    // fakes.
    cancel_pending_requests(broker);
    broker.ready.notify_all();
    for (auto& running : started_) {
      auto deadline = std::chrono::steady_clock::now() + kHangGuard;
      while (!running->try_wait()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a request never ended";
        std::this_thread::sleep_for(1ms);
      }
    }
  }

  std::vector<std::shared_ptr<std::latch>> started_;
  Broker broker;
  FakeHost host;
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
  // Declared last: stopped first, so no task outlives the broker.
  platform::Runtime runtime{4, 1};
};

// The error a cancelled request is expected to end with.
inline WalletError cancelled() { return wallet_cancelled_error(); }

}  // namespace quill::broker::testing
