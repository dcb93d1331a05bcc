#pragma once

#include <cstdint>
#include <functional>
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

// Ends the request of a message that never reached the page. Called later, on another turn of
// the main loop, and never while the sender still holds the broker's lock.
using Undelivered = std::function<void()>;

// The wallet page's ordered channel. Sending only posts the message and may happen on any thread;
// it fails at once when the page is known to be gone, and calls `undelivered` when the message
// does not reach the page after all.
class WalletChannel {
 public:
  virtual ~WalletChannel() = default;
  virtual Result<void> send(std::string json_text, Undelivered undelivered) = 0;
};

// {"id":…,"epoch":…,"method":…,"params":…} as compact JSON, members in that order.
Result<std::string> wallet_message_text(const WalletMessage& message);

// Writes the message and sends it as one message of the channel. The caller holds the broker's
// request-state mutex.
Result<void> send_wallet_message(WalletChannel& channel, WalletMessage message,
                                 Undelivered undelivered = {});

// Tells the page that every request of an older epoch is void.
WalletMessage cancel_message(uint64_t new_epoch);

}  // namespace quill::broker
