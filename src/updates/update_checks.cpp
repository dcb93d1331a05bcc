/*
 * Runs the periodic update check. After the first wait, each pass skips while an installation runs
 * and queries the feed on the blocking pool. It drops any update whose download address is not
 * accepted and stores a newer version in the shared state, pushing it to the banner. Finally it
 * creates the banner or lays it out again. Passes run one after another, with the interval counted
 * from the end of each pass.
 */
#include "updates/update_checks.h"

#include <optional>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include "platform/async/run_blocking.h"
#include "updates/banner_layout.h"
#include "updates/download_address.h"

namespace quill::updates {
namespace {

std::optional<updater::Update> find_update(const updater::UpdaterService& updater) {
  // A missing checker, a failed check and a feed without an update all end as empty; the error
  // itself is dropped.
  auto checker = updater.checker(kCheckRequestTimeout);
  if (!checker) return std::nullopt;
  auto found = checker->check();
  if (!found || !*found) return std::nullopt;
  return std::move(**found);
}

// Stores a newer version and announces it; the same version or a running installation stores
// nothing, so a dismissed or failed update keeps its state.
void store_update(Updates& updates, updater::Update update) {
  updates.with_state([&](UpdateState& state) {
    // The stored version starts empty, and an accepted update always has a non-empty version. So
    // the first accepted update is stored unless an installation is running.
    if (state.installing || update.version == state.status.version) return;
    // The phase becomes available, and the progress and message of any earlier attempt are
    // cleared.
    state.status = UpdateStatus{update.version, std::string(kPhaseAvailable), std::nullopt, ""};
    state.pending_update = std::move(update);
    state.dismissed = false;
    push_status_locked(state);
  });
}

void ensure_banner(UpdateShell& shell) {
  // The banner is created once, placed just below the inner area. lay_out_views then decides
  // whether it shows.
  if (!shell.web_view_exists(kUpdaterLabel)) {
    const auto inner = shell.market_inner_size();
    // If the window is missing or creation fails, nothing is laid out. The next pass tries again,
    // since the view still does not exist.
    if (!inner) return;
    if (!shell.create_banner_web_view(
            PhysicalBounds{0, inner->height, inner->width, kInitialBannerHeight}))
      return;
  }
  // This also runs for an existing banner, so a newly stored update shows it.
  shell.lay_out_views();
}

asio::awaitable<void> sleep_for(std::chrono::seconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

asio::awaitable<void> check_for_update_once(Updates& updates, UpdateShell& shell,
                                            const updater::UpdaterService& updater,
                                            platform::Runtime& runtime) {
  // This is only an early exit. An installation may start during the feed request, which is why
  // store_update checks installing again under the lock.
  if (updates.with_state([](const UpdateState& state) { return state.installing; })) co_return;
  // The feed request blocks for up to its time-out, so it runs on the blocking pool.
  auto update = co_await platform::run_blocking(runtime, [&] { return find_update(updater); });
  if (!update) co_return;
  if (!is_accepted_download_address(update->download_url, update->version, deployment::kCdnHost))
    co_return;
  // The download time-out is set here, whatever the feed supplied.
  update->download_timeout = kDownloadTimeout;
  store_update(updates, std::move(*update));
  ensure_banner(shell);
}

asio::awaitable<void> run_update_checks(Updates& updates, UpdateShell& shell,
                                        const updater::UpdaterService& updater,
                                        platform::Runtime& runtime, CheckTimings timings) {
  co_await sleep_for(timings.first_wait);
  for (;;) {
    co_await check_for_update_once(updates, shell, updater, runtime);
    co_await sleep_for(timings.interval);
  }
}

}  // namespace quill::updates
