#include "main/update_gate.h"

namespace quill::market {

bool BrokerUpdateGate::wallet_popover_visible() {
  std::lock_guard lock(broker_.inner_mutex);
  return broker_.inner.popover_visible;
}

bool BrokerUpdateGate::begin_restart_if_idle(const std::function<bool()>& no_recovery_record) {
  // Request state first, then the storage lock. A storage operation may hold that lock for as long
  // as the credential store's unlock prompt is open; waiting for it here would hold the request
  // mutex across that wait and stall the main thread, so a busy lock counts as not idle and the
  // installer asks again at its next poll.
  std::lock_guard requests(broker_.inner_mutex);
  std::unique_lock storage(broker_.storage_lock, std::try_to_lock);
  if (!storage.owns_lock()) return false;
  const auto& inner = broker_.inner;
  if (inner.restarting || inner.loading || inner.popover_visible || !inner.pending.empty() ||
      !inner.in_flight.empty() || !no_recovery_record()) {
    return false;
  }
  broker_.inner.restarting = true;
  return true;
}

void BrokerUpdateGate::clear_restart() {
  std::lock_guard lock(broker_.inner_mutex);
  broker_.inner.restarting = false;
}

}  // namespace quill::market
