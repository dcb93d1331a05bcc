#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/async/runtime.h"

namespace quill::platform {

// Work that may block, run from a coroutine on the blocking pool; the caller resumes on its own
// executor afterwards.
//
// GCC 12 destroys a temporary inside a co_await expression twice. So a task that owns anything
// (a lambda capturing values by copy) is made in a statement of its own and then awaited by name:
//   auto reading = run_blocking(runtime, [path] { return read(path); });
//   auto bytes = co_await std::move(reading);
// Work written in the co_await expression itself captures only references.

// Runs `work` there; its exception reaches the caller.
template <class F>
asio::awaitable<std::invoke_result_t<F>> run_blocking(Runtime& runtime, F work) {
  using R = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<R>) {
    auto task = asio::co_spawn(
        runtime.blocking_executor(),
        [work = std::move(work)]() mutable -> asio::awaitable<void> {
          work();
          co_return;
        },
        asio::use_awaitable);
    co_await std::move(task);
  } else {
    // Asio hands results over default-constructed first; Result has no default.
    auto task = asio::co_spawn(
        runtime.blocking_executor(),
        [work = std::move(work)]() mutable -> asio::awaitable<std::optional<R>> {
          co_return std::optional<R>(work());
        },
        asio::use_awaitable);
    std::optional<R> result = co_await std::move(task);
    co_return std::move(*result);
  }
}

// As run_blocking; work that ends in an exception gives an empty optional.
template <class F>
asio::awaitable<std::optional<std::invoke_result_t<F>>> try_run_blocking(Runtime& runtime, F work) {
  try {
    auto task = run_blocking(runtime, std::move(work));
    co_return co_await std::move(task);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace quill::platform
