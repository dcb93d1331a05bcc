/*
 * Drives one installation attempt. After the caller check, it claims the pending update and sets
 * installing. It then downloads on the blocking pool while pushing progress, polls the broker
 * until the wallet is idle and no recovery record remains, installs on the blocking pool and
 * restarts. Each failure after the claim goes through fail_attempt, which clears the broker's
 * restart flag and installing, pushes the error phase and answers null, leaving the update pending
 * for a retry.
 */
#include "updates/update_install.h"

#include <optional>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include "base/try.h"
#include "platform/async/run_blocking.h"
#include "storage/recovery_files.h"
#include "updates/banner_commands.h"
#include "updates/banner_guard.h"
#include "updates/download_progress.h"

namespace quill::updates {
namespace {

constexpr std::string_view kNoUpdate = "No update is available.";
constexpr std::string_view kWaitingMessage = "Finish your wallet request to restart.";
constexpr std::string_view kDownloadFailed =
    "Download could not be verified. Check your connection and retry.";
constexpr std::string_view kRecoveryUnchecked = "Transaction recovery could not be checked.";
constexpr std::string_view kNotIdle =
    "Finish or recover your wallet transaction, then retry the update.";
constexpr std::string_view kInstallUnfinished = "Installation failed. Retry the update.";
constexpr std::string_view kInstallFailed = "Could not install. Check app permissions and retry.";

using CommandResult = Result<nlohmann::ordered_json, WalletError>;

// Leaves the program as it was before the attempt; the update stays pending for a retry.
CommandResult fail_attempt(Updates& updates, BrokerGate& broker, std::string_view message) {
  // It is safe to call when begin_restart_if_idle never succeeded, since it only sets the flag
  // false.
  broker.clear_restart();
  updates.with_state([](UpdateState& state) { state.installing = false; });
  // The version and the pending update are kept, so the banner can offer the retry.
  set_update_status(updates, kPhaseError, std::nullopt, message);
  return nlohmann::ordered_json(nullptr);
}

// The pending update, claimed for this attempt; or the refusal.
Result<updater::Update, WalletError> claim_pending_update(Updates& updates) {
  // Test and set happen under one lock, so of two concurrent install commands only one claims; the
  // other gets kUpdateInProgress. A copy is returned, so the lock is not held during the download.
  return updates.with_state([](UpdateState& state) -> Result<updater::Update, WalletError> {
    if (state.installing) return invalid_params_error(std::string(kUpdateInProgress));
    if (!state.pending_update) return invalid_params_error(std::string(kNoUpdate));
    state.installing = true;
    return *state.pending_update;
  });
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

asio::awaitable<CommandResult> update_install(const CallingView& caller, Updates& updates,
                                              UpdateShell& shell, BrokerGate& broker,
                                              const updater::UpdaterService& updater,
                                              platform::Runtime& runtime, InstallTimings timings) {
  // Refusals before the claim change no state and are answered to the caller, not pushed.
  QUILL_CO_TRY_VOID(require_update_banner(caller));
  QUILL_CO_TRY(update, claim_pending_update(updates));

  // Progress is reset to none before the first chunk arrives.
  set_update_status(updates, kPhaseDownloading, std::nullopt, "");
  // The client blocks for the whole transfer, so it runs on the blocking pool, not a worker.
  auto package = co_await platform::try_run_blocking(runtime, [&] {
    // Local to the task, so every attempt counts from zero.
    DownloadProgress progress;
    // The callback runs on the blocking thread and takes the Updates lock only when the percentage
    // changes.
    return updater.download(update, [&](std::uint64_t chunk, std::optional<std::uint64_t> length) {
      if (auto changed = progress.add_chunk(chunk, length))
        set_update_status(updates, kPhaseDownloading, *changed, "");
    });
  });
  // Either the blocking task itself failed or the download gave no package.
  if (!package || !*package) co_return fail_attempt(updates, broker, kDownloadFailed);

  set_update_status(updates, kPhaseWaiting, std::nullopt, kWaitingMessage);
  const auto data_dir = shell.application_data_dir();
  // Without the data directory the recovery records cannot be read, so this is refused rather than
  // assumed clear.
  if (!data_dir) co_return fail_attempt(updates, broker, kRecoveryUnchecked);
  const auto deadline = std::chrono::steady_clock::now() + timings.idle_limit;
  while (!broker.begin_restart_if_idle(
      [&] { return storage::recovery_directory_is_clear(*data_dir); })) {
    // The deadline is tested only after a failed attempt, so even a zero limit makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline)
      co_return fail_attempt(updates, broker, kNotIdle);
    co_await sleep_for(timings.idle_poll);
  }

  set_update_status(updates, kPhaseInstalling, std::nullopt, "");
  auto installed = co_await platform::try_run_blocking(
      runtime, [&] { return updater.install(update, **package); });
  // The two failures get different messages: the blocking task not finishing, and the installer
  // reporting failure.
  if (!installed) co_return fail_attempt(updates, broker, kInstallUnfinished);
  if (!*installed) co_return fail_attempt(updates, broker, kInstallFailed);

  // `restarting` and `installing` stay set until the process ends.
  shell.restart_program();
  co_return nlohmann::ordered_json(nullptr);
}

}  // namespace quill::updates
