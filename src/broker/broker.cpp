#include "broker/broker.h"

#include <utility>

namespace quill::broker {

void cancel_pending_requests(Broker& broker) {
  // A reader that does not take the lock sees the new epoch from here on.
  uint64_t new_epoch = broker.epoch.fetch_add(1) + 1;
  std::lock_guard lock(broker.inner_mutex);
  auto drained = std::exchange(broker.inner.pending, {});
  for (auto& [id, request] : drained) request.reply.send(wallet_cancelled_error());
  if (broker.inner.channel) {
    // Sent under the lock, so it cannot overtake a request message sent before it.
    (void)send_wallet_message(*broker.inner.channel, cancel_message(new_epoch));
  }
}

}  // namespace quill::broker
