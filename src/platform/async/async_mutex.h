#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace quill::platform {

// A lock that a coroutine awaits without blocking its thread. Waiters are granted the lock in the
// order in which they asked for it: an unlock hands it straight to the oldest waiter, so a late
// arrival never overtakes.
class AsyncMutex {
 public:
  // Holds the lock until destroyed.
  class [[nodiscard]] Guard {
   public:
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (mutex_ != nullptr) mutex_->unlock();
    }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    AsyncMutex* mutex_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  asio::awaitable<Guard> lock() {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) { enqueue(std::move(handler)); }, asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void resume() = 0;
  };

  template <class Handler>
  struct WaiterFor final : Waiter {
    explicit WaiterFor(Handler h) : handler(std::move(h)) {}
    void resume() override {
      auto executor = asio::get_associated_executor(handler);
      asio::post(executor, std::move(handler));
    }
    Handler handler;
  };

  template <class Handler>
  void enqueue(Handler handler) {
    auto waiter = std::make_unique<WaiterFor<Handler>>(std::move(handler));
    {
      std::lock_guard state_lock(state_mutex_);
      if (locked_) {
        waiters_.push_back(std::move(waiter));
        return;
      }
      locked_ = true;
    }
    waiter->resume();
  }

  void unlock() {
    std::unique_ptr<Waiter> next;
    {
      std::lock_guard state_lock(state_mutex_);
      if (waiters_.empty()) {
        locked_ = false;
        return;
      }
      next = std::move(waiters_.front());
      waiters_.pop_front();
    }
    next->resume();
  }

  std::mutex state_mutex_;
  bool locked_ = false;
  std::deque<std::unique_ptr<Waiter>> waiters_;
};

}  // namespace quill::platform
