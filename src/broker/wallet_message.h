#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace quill::broker {

// The only kind of message the shell sends to the wallet page.
struct WalletMessage {
  uint64_t id = 0;
  uint64_t epoch = 0;
  std::string method;
  nlohmann::ordered_json params;
};

// The wallet page's ordered channel. Sending only posts the message and may happen on any thread.
class WalletChannel {
 public:
  virtual ~WalletChannel() = default;
  virtual Result<void> send(std::string json_text) = 0;
};

// {"id":…,"epoch":…,"method":…,"params":…} as compact JSON, members in that order.
Result<std::string> wallet_message_text(const WalletMessage& message);

// Writes the message and sends it as one message of the channel. The caller holds the broker's
// request-state mutex.
Result<void> send_wallet_message(WalletChannel& channel, WalletMessage message);

// Tells the page that every request of an older epoch is void.
WalletMessage cancel_message(uint64_t new_epoch);

}  // namespace quill::broker
