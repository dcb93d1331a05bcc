/*
 * Handles the wallet page's calls back into the broker. Each first passes require_local_wallet and
 * returns its failure unchanged, then changes BrokerInner under inner_mutex. wallet_ready installs
 * the channel, wallet_result completes one pending request, wallet_finished frees an id, and
 * wallet_cancel voids every pending request.
 */
#include "broker/wallet_answers.h"

#include "policy/caller_guards.h"

namespace quill::broker {

Result<void, WalletError> wallet_ready(const CallingView& caller, Broker& broker,
                                       std::shared_ptr<WalletChannel> channel) {
  if (auto guard = policy::require_local_wallet(caller); !guard) return guard;
  {
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.channel = std::move(channel);
    broker.inner.loading = false;
  }
  // Notified after the lock is released, so woken waiters can take inner_mutex at once.
  broker.ready.notify_all();
  return {};
}

Result<void, WalletError> wallet_result(const CallingView& caller, Broker& broker, uint64_t id,
                                        uint64_t epoch,
                                        std::optional<nlohmann::ordered_json> result,
                                        std::optional<WalletError> failure) {
  if (auto guard = policy::require_local_wallet(caller); !guard) return guard;
  std::lock_guard lock(broker.inner_mutex);
  auto found = broker.inner.pending.find(id);
  // Already answered, cancelled or timed out, or never given out.
  if (found == broker.inner.pending.end()) return {};
  // Moved out and erased before answering, so a second result for the same id finds nothing and
  // returns null.
  PendingRequest request = std::move(found->second);
  broker.inner.pending.erase(found);
  // Read under the lock: a cancellation advances the epoch before it drains.
  bool current = request.epoch == epoch && broker.epoch.load() == epoch;
  if (!current) {
    request.reply.send(wallet_cancelled_error());
  } else if (failure) {
    request.reply.send(fail(std::move(*failure)));
  } else {
    // A result with neither a failure nor a value answers JSON null.
    request.reply.send(result ? std::move(*result) : nlohmann::ordered_json());
  }
  return {};
}

Result<void, WalletError> wallet_finished(const CallingView& caller, Broker& broker, uint64_t id) {
  if (auto guard = policy::require_local_wallet(caller); !guard) return guard;
  std::lock_guard lock(broker.inner_mutex);
  broker.inner.in_flight.erase(id);
  return {};
}

Result<void, WalletError> wallet_cancel(const CallingView& caller, Broker& broker) {
  if (auto guard = policy::require_local_wallet(caller); !guard) return guard;
  // Called without inner_mutex held, as cancel_pending_requests requires.
  cancel_pending_requests(broker);
  return {};
}

}  // namespace quill::broker
