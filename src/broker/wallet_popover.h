#pragma once

#include <string>

#include "base/result.h"
#include "broker/broker.h"
#include "broker/wallet_host.h"
#include "command/wallet_error.h"

namespace quill::broker {

// Creates the hidden `wallet` web view the first time; never shows it and never waits for its
// page. `loading` stays set until the page registers. When the page's web process ends, its
// requests are cancelled, its ids freed and a shown popover hidden; the next call loads the page
// again.
Result<void, WalletError> open_wallet_popover(Broker& broker, WalletHost& host);

// Keeps the wallet web view on the local wallet page.
bool wallet_on_navigation(const std::string& url);

}  // namespace quill::broker
