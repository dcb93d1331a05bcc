#pragma once

#include <chrono>

#include <asio/awaitable.hpp>

#include "deployment_config.h"
#include "platform/async/runtime.h"
#include "updater/updater_service.h"
#include "updates/update_host.h"
#include "updates/updates.h"

namespace quill::updates {

inline constexpr std::chrono::seconds kCheckRequestTimeout{20};
inline constexpr std::chrono::seconds kDownloadTimeout{300};

struct CheckTimings {
  std::chrono::seconds first_wait{deployment::kUpdateFirstCheckSeconds};
  // From the end of one pass to the start of the next.
  std::chrono::seconds interval{deployment::kUpdateIntervalSeconds};
};

// One pass: reads the feed, stores and announces a newer update with an accepted address, and
// makes sure the banner exists and is laid out. Every failure ends the pass silently.
asio::awaitable<void> check_for_update_once(Updates& updates, UpdateShell& shell,
                                            const updater::UpdaterService& updater,
                                            platform::Runtime& runtime);

// The periodic update task; never returns.
asio::awaitable<void> run_update_checks(Updates& updates, UpdateShell& shell,
                                        const updater::UpdaterService& updater,
                                        platform::Runtime& runtime, CheckTimings timings = {});

}  // namespace quill::updates
