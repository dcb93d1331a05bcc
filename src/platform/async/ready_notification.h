#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "base/result.h"
#include "platform/async/one_shot.h"

namespace quill::platform {

// Wakes every task that is waiting at the moment of the notification and keeps no permit: a task
// registers as a waiter first and only then looks at what it waits for, so a notification in
// between is not missed.
class ReadyNotification {
 public:
  class Waiter {
   public:
    Waiter(ReadyNotification& notification, const asio::any_io_executor& executor);
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // True when notified within the limit.
    asio::awaitable<bool> wait_for(std::chrono::steady_clock::duration limit);

   private:
    ReadyNotification& notification_;
    uint64_t id_;
    OneShot<Unit>::Receiver receiver_;
  };

  void notify_all();

 private:
  std::mutex mutex_;
  uint64_t next_waiter_ = 0;
  std::map<uint64_t, OneShot<Unit>::Sender> waiters_;
};

}  // namespace quill::platform
