#include "main/update_gate.h"

namespace quill::market {

bool BrokerUpdateGate::wallet_popover_visible() {
  std::lock_guard lock(broker_.inner_mutex);
  return broker_.inner.popover_visible;
}

bool BrokerUpdateGate::begin_restart_if_idle(const std::function<bool()>& no_recovery_record) {
  // Request state first, then the storage lock: a storage operation in progress makes this wait.
  std::lock_guard requests(broker_.inner_mutex);
  std::lock_guard storage(broker_.storage_lock);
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
