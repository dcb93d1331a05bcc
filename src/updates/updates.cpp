/*
 * Provides helpers that send the update status to the banner's channel. set_update_status changes
 * the status and pushes it inside one locked section, so pushes reach the page in the order of the
 * changes.
 */
#include "updates/updates.h"

namespace quill::updates {

Result<void> emit_update_status(BannerChannel& channel, const UpdateStatus& status) {
  return channel.send(serialize_update_status(status));
}

void push_status_locked(const UpdateState& state) {
  // The send result is discarded, so a closed or failing page never stops the update flow.
  if (state.channel) (void)emit_update_status(*state.channel, state.status);
}

void set_update_status(Updates& updates, std::string_view phase,
                       std::optional<std::uint8_t> progress, std::string_view message) {
  // The version is left untouched, and each view is copied into the stored strings.
  updates.with_state([&](UpdateState& state) {
    state.status.phase = phase;
    state.status.progress = progress;
    state.status.message = message;
    push_status_locked(state);
  });
}

}  // namespace quill::updates
