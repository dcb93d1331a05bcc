#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "broker/broker.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"

namespace quill::broker {

// The wallet page's side of a request. Each runs on the main thread and answers null once the
// caller is accepted.

// Registers the page's channel in place of any earlier one and wakes every waiting request.
Result<void, WalletError> wallet_ready(const CallingView& caller, Broker& broker,
                                       std::shared_ptr<WalletChannel> channel);

// Completes the waiting request with that id, unless it belongs to an older epoch.
Result<void, WalletError> wallet_result(const CallingView& caller, Broker& broker, uint64_t id,
                                        uint64_t epoch,
                                        std::optional<nlohmann::ordered_json> result,
                                        std::optional<WalletError> failure);

// The page is done with the id; only now does it stop counting as in flight.
Result<void, WalletError> wallet_finished(const CallingView& caller, Broker& broker, uint64_t id);

Result<void, WalletError> wallet_cancel(const CallingView& caller, Broker& broker);

}  // namespace quill::broker
