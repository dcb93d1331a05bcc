#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "platform/async/run_blocking.h"
#include "platform/async/runtime.h"

namespace quill::platform {
namespace {

// Runs `task` on the worker pool and waits for it on the test's thread.
template <class T>
T run(Runtime& runtime, asio::awaitable<T> task) {
  std::promise<T> done;
  auto future = done.get_future();
  asio::co_spawn(runtime.executor(), std::move(task), [&done](std::exception_ptr error, T value) {
    if (error) {
      done.set_exception(error);
    } else {
      done.set_value(std::move(value));
    }
  });
  return future.get();
}

std::string fails() { throw std::runtime_error("no"); }

TEST(RunBlocking, RunsOnTheBlockingPoolAndResumesOnTheWorker) {
  Runtime runtime(1, 1);
  auto threads = [&]() -> asio::awaitable<bool> {
    const auto worker = std::this_thread::get_id();
    const std::string owned = "copied";
    auto task = run_blocking(runtime,
                             [owned] { return std::make_pair(owned, std::this_thread::get_id()); });
    const auto ran = co_await std::move(task);
    const bool resumed_here = std::this_thread::get_id() == worker;
    const bool as_expected = ran.first == owned && ran.second != worker && resumed_here;
    co_return as_expected;
  };
  EXPECT_TRUE(run(runtime, threads()));
}

TEST(RunBlocking, PassesTheWorksExceptionOn) {
  Runtime runtime(1, 1);
  auto failing = [&]() -> asio::awaitable<bool> {
    try {
      co_await run_blocking(runtime, [] { return fails(); });
    } catch (const std::runtime_error&) {
      co_return true;
    }
    co_return false;
  };
  EXPECT_TRUE(run(runtime, failing()));
}

TEST(TryRunBlocking, GivesTheValueOrNothingOnAnException) {
  Runtime runtime(1, 1);
  auto both = [&]() -> asio::awaitable<bool> {
    auto value = co_await try_run_blocking(runtime, [] { return std::string("done"); });
    auto failed = co_await try_run_blocking(runtime, [] { return fails(); });
    const bool as_expected = value == std::optional<std::string>("done") && !failed;
    co_return as_expected;
  };
  EXPECT_TRUE(run(runtime, both()));
}

}  // namespace
}  // namespace quill::platform
