#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include "platform/async/ready_notification.h"

namespace quill::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kNever = std::chrono::hours(1);

class Notification : public ::testing::Test {
 protected:
  // Waits once on a worker thread, the waiter registered before `between` runs.
  bool wait_with(std::function<void()> before, std::function<void()> between,
                 std::chrono::steady_clock::duration limit) {
    before();
    auto waiter = std::make_shared<ReadyNotification::Waiter>(ready, pool.get_executor());
    between();
    std::promise<bool> woken;
    auto future = woken.get_future();
    asio::co_spawn(pool, wait(waiter, limit, std::move(woken)), asio::detached);
    return future.get();
  }

  static asio::awaitable<void> wait(std::shared_ptr<ReadyNotification::Waiter> waiter,
                                    std::chrono::steady_clock::duration limit,
                                    std::promise<bool> woken) {
    woken.set_value(co_await waiter->wait_for(limit));
  }

  ReadyNotification ready;
  asio::thread_pool pool{2};
};

TEST_F(Notification, WakesAWaiterThatRegisteredBeforeIt) {
  EXPECT_TRUE(wait_with([] {}, [&] { ready.notify_all(); }, kNever));
}

TEST_F(Notification, KeepsNoPermit) {
  EXPECT_FALSE(wait_with([&] { ready.notify_all(); }, [] {}, 20ms));
}

}  // namespace
}  // namespace quill::platform
