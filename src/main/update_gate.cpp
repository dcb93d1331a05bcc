#include "main/update_gate.h"

namespace quill::market {

bool BrokerUpdateGate::begin_restart_if_idle(const std::function<bool()>& no_recovery_record) {
  // Request state first, then the storage lock. A storage operation may hold that lock for as long
  // as the credential store's unlock prompt is open; waiting for it here would hold the request
  // mutex across that wait and stall the main thread, so a busy lock counts as not idle and the
  // installer asks again at its next poll.
  return broker_.with_state([&](broker::BrokerInner& state) {
    std::unique_lock storage(broker_.storage_lock, std::try_to_lock);
    if (!storage.owns_lock()) return false;
    if (state.restarting || state.loading || state.popover_visible || !state.pending.empty() ||
        !state.in_flight.empty() || !no_recovery_record()) {
      return false;
    }
    state.restarting = true;
    return true;
  });
}

void BrokerUpdateGate::clear_restart() {
  broker_.with_state([](broker::BrokerInner& state) { state.restarting = false; });
}

}  // namespace quill::market
