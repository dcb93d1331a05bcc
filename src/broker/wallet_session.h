#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "broker/broker.h"
#include "broker/wallet_host.h"
#include "command/calling_view.h"
#include "command/wallet_error.h"

namespace quill::broker {

// The wallet page's commands about its session and the windows around it. Each first accepts
// only the local wallet page.

// Tells the market page the account: "accountsChanged" with [address] or [].
Result<void, WalletError> wallet_session(const CallingView& caller, WalletHost& host,
                                         const std::optional<std::string>& address, bool connected);

// {"epoch", "active"}: whether the market page may be served now.
Result<nlohmann::ordered_json, WalletError> wallet_context(const CallingView& caller,
                                                           Broker& broker, WalletHost& host);

// Records whether the popover is shown, lays the views out and tells the market page whether it
// is in front; the caller then shows or hides the wallet view.
void record_popover_visible(Broker& broker, WalletHost& host, bool visible);

// Hides the wallet view, turns content protection off and gives the focus back to the market view.
bool hide_wallet_view(WalletHost& host);

// Shows and focuses the popover, or hides it and gives the focus back to the market page.
Result<void, WalletError> wallet_visible(const CallingView& caller, Broker& broker,
                                         WalletHost& host, bool visible);

// Sends the market page to one of its sections.
Result<void, WalletError> wallet_visit(const CallingView& caller, WalletHost& host,
                                       const std::string& section);

Result<void, WalletError> wallet_protection(const CallingView& caller, WalletHost& host,
                                            bool enabled);

}  // namespace quill::broker
