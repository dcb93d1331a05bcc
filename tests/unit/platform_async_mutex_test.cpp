#include <algorithm>
#include <future>
#include <vector>

#include <gtest/gtest.h>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "platform/async/async_mutex.h"
#include "platform/async/runtime.h"

namespace quill::platform {
namespace {

// On one worker thread the waiters start in the order they were spawned, so they queue on the
// mutex in that order while the first holder keeps it.
TEST(AsyncMutex, GrantsWaitersInArrivalOrderOneAtATime) {
  Runtime runtime(1, 1);
  AsyncMutex mutex;
  std::vector<int> order;
  int holders = 0;
  int most_holders = 0;
  constexpr int kWaiters = 8;
  std::promise<void> finished;

  auto waiter = [&](int i) -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    order.push_back(i);
    most_holders = std::max(most_holders, ++holders);
    // Suspend while holding the lock so that other tasks get to run.
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(1));
    co_await timer.async_wait(asio::use_awaitable);
    --holders;
    if (order.size() == kWaiters) finished.set_value();
  };

  auto first_holder = [&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    for (int i = 0; i < kWaiters; ++i) runtime.spawn(waiter(i));
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  };
  runtime.spawn(first_holder());
  finished.get_future().wait();

  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(most_holders, 1);
}

}  // namespace
}  // namespace quill::platform
