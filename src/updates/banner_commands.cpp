/*
 * Implements the two commands the banner page sends. update_ready stores the page's channel in the
 * shared update state and answers the current status. update_dismiss marks the update dismissed
 * unless an installation is running, then has the shell lay the views out again and focus the
 * market view. Both refuse any caller that is not the local banner before touching state.
 */
#include "updates/banner_commands.h"

#include "base/try.h"
#include "updates/banner_guard.h"

namespace quill::updates {

Result<nlohmann::ordered_json, WalletError> update_ready(const CallingView& caller,
                                                         Updates& updates,
                                                         std::shared_ptr<BannerChannel> channel) {
  QUILL_TRY_VOID(require_update_banner(caller));
  // The channel is swapped and the status read under one lock. A status pushed from another thread
  // therefore either lands before, and shows in this answer, or after, and goes to the new
  // channel.
  UpdateStatus status = updates.with_state([&](UpdateState& state) {
    state.channel = std::move(channel);
    return state.status;
  });
  return update_status_json(std::move(status));
}

Result<nlohmann::ordered_json, WalletError> update_dismiss(const CallingView& caller,
                                                           Updates& updates,
                                                           UpdateShell& shell) {
  QUILL_TRY_VOID(require_update_banner(caller));
  // Dismissal is refused while installing. It lasts until store_update clears it for a newer
  // version.
  const bool dismissed = updates.with_state([](UpdateState& state) {
    if (state.installing) return false;
    state.dismissed = true;
    return true;
  });
  if (!dismissed) return invalid_params_error(std::string(kUpdateInProgress));
  // This runs after the lock is released, because Updates must not be held across a window
  // operation. With dismissed set, the banner hides and the market view takes the whole height.
  shell.lay_out_views();
  if (shell.web_view_exists(kMarketLabel)) shell.focus_web_view(kMarketLabel);
  return nlohmann::ordered_json(nullptr);
}

}  // namespace quill::updates
