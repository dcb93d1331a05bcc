#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "updater/update.h"
#include "updates/update_host.h"
#include "updates/update_status.h"

namespace quill::updates {

struct UpdateState {
  std::optional<updater::Update> pending_update;
  UpdateStatus status;
  std::shared_ptr<BannerChannel> channel;
  bool dismissed = false;
  bool installing = false;
};

// The managed state of the update flow: one mutex over one UpdateState. Never held together with
// a broker lock, nor across a window operation.
class Updates {
 public:
  template <class F>
  auto with_state(F&& access) {
    std::lock_guard lock(mutex_);
    return access(state_);
  }

 private:
  std::mutex mutex_;
  UpdateState state_;
};

Result<void> emit_update_status(BannerChannel& channel, const UpdateStatus& status);

// Pushes to the registered channel, if any, while the state is still locked, so the page sees
// changes in order; a failed send is ignored. Call with the mutex held.
void push_status_locked(const UpdateState& state);

// Replaces phase, progress and message (never the version) and pushes the new status.
void set_update_status(Updates& updates, std::string_view phase,
                       std::optional<std::uint8_t> progress, std::string_view message);

}  // namespace quill::updates
