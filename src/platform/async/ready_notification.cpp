/*
 * Implements ReadyNotification with one OneShot slot per Waiter, kept in a map under mutex_ and
 * keyed by an increasing id. notify_all takes the whole map and sends to each slot, so a
 * notification wakes only the waiters registered before it.
 */
#include "platform/async/ready_notification.h"

namespace quill::platform {
ReadyNotification::Waiter::Waiter(ReadyNotification& notification,
                                  const asio::any_io_executor& executor)
    : notification_(notification), receiver_(nullptr) {
  auto [sender, receiver] = OneShot<Unit>::make(executor);
  receiver_ = std::move(receiver);
  std::lock_guard lock(notification_.mutex_);
  id_ = notification_.next_waiter_++;
  notification_.waiters_.emplace(id_, std::move(sender));
}

ReadyNotification::Waiter::~Waiter() {
  std::lock_guard lock(notification_.mutex_);
  notification_.waiters_.erase(id_);
}

asio::awaitable<bool> ReadyNotification::Waiter::wait_for(
    std::chrono::steady_clock::duration limit) {
  auto received = co_await receiver_.receive_for(limit);
  co_return received.end == SlotEnd::kValue;
}

void ReadyNotification::notify_all() {
  std::map<uint64_t, OneShot<Unit>::Sender> woken;
  {
    std::lock_guard lock(mutex_);
    // The swap leaves waiters_ empty for later registrations, and sending happens after the lock
    // is released.
    woken.swap(waiters_);
  }
  for (auto& [id, sender] : woken) sender.send(Unit{});
}

}  // namespace quill::platform
