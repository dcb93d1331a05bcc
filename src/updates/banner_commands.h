#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"
#include "updates/update_host.h"
#include "updates/updates.h"

namespace quill::updates {

inline constexpr std::string_view kUpdateInProgress = "An update is already in progress.";

// Command update_ready: registers the banner's channel (replacing an earlier one) and answers the
// current status.
Result<nlohmann::ordered_json, WalletError> update_ready(const CallingView& caller,
                                                         Updates& updates,
                                                         std::shared_ptr<BannerChannel> channel);

// Command update_dismiss: hides the banner until a newer version is found; answers null.
Result<nlohmann::ordered_json, WalletError> update_dismiss(const CallingView& caller,
                                                           Updates& updates,
                                                           UpdateShell& shell);

}  // namespace quill::updates
