#pragma once

#include <chrono>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"
#include "deployment_config.h"
#include "platform/async/runtime.h"
#include "updater/updater_service.h"
#include "updates/update_host.h"
#include "updates/updates.h"

namespace quill::updates {

struct InstallTimings {
  std::chrono::milliseconds idle_poll{500};
  // Measured from the end of the download.
  std::chrono::milliseconds idle_limit{std::chrono::seconds(deployment::kInstallIdleLimitSeconds)};
};

// Command update_install: downloads and verifies the pending update, waits for the wallet to be
// idle, installs it and restarts the program. A failure once started is pushed to the banner as
// the phase "error" and answered with null.
asio::awaitable<Result<nlohmann::ordered_json, WalletError>> update_install(
    const CallingView& caller, Updates& updates, UpdateShell& shell, BrokerGate& broker,
    const updater::UpdaterService& updater, platform::Runtime& runtime,
    InstallTimings timings = {});

}  // namespace quill::updates
