#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace quill::platform {

// The async run-time: coroutines run on the worker pool; anything that may block (credential
// store, files, package installation) runs on the separate blocking pool.
class Runtime {
 public:
  Runtime(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime() { stop(); }

  asio::thread_pool::executor_type executor() { return workers_.get_executor(); }
  asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

  // Starts a task and forgets it.
  void spawn(asio::awaitable<void> task) {
    asio::co_spawn(workers_, std::move(task), asio::detached);
  }

  // Runs `work` on the blocking pool and resumes the caller on its own executor afterwards.
  // Each task is made in a statement of its own: GCC 12 destroys a temporary inside a co_await
  // expression twice, so callers should also pass named values, not temporaries.
  template <class F>
  asio::awaitable<std::invoke_result_t<F>> run_blocking(F work) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
      auto task = asio::co_spawn(
          blocking_,
          [work = std::move(work)]() mutable -> asio::awaitable<void> {
            work();
            co_return;
          },
          asio::use_awaitable);
      co_await std::move(task);
    } else {
      // Asio hands results over default-constructed first; Result has no default.
      auto task = asio::co_spawn(
          blocking_,
          [work = std::move(work)]() mutable -> asio::awaitable<std::optional<R>> {
            co_return std::optional<R>(work());
          },
          asio::use_awaitable);
      std::optional<R> result = co_await std::move(task);
      co_return std::move(*result);
    }
  }

  void stop() {
    workers_.stop();
    blocking_.stop();
    workers_.join();
    blocking_.join();
  }

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace quill::platform
