/*
 * Writes the one message shape sent to the wallet page as hand-built compact JSON, so members keep
 * the order id, epoch, method, params. It sends that text over a WalletChannel; a serialization
 * failure is returned as an error before anything is sent.
 */
#include "broker/wallet_message.h"

#include "base/try.h"

namespace quill::broker {

Result<std::string> wallet_message_text(const WalletMessage& message) {
  std::string text;
  text.reserve(128);
  try {
    text += "{\"id\":";
    text += std::to_string(message.id);
    text += ",\"epoch\":";
    text += std::to_string(message.epoch);
    text += ",\"method\":";
    // Passed through the JSON writer so quotes and escapes in the method name are applied.
    text += nlohmann::ordered_json(message.method).dump();
    text += ",\"params\":";
    text += message.params.dump();
    text += '}';
  } catch (const nlohmann::ordered_json::exception& error) {
    // Text that is not UTF-8 cannot be written as JSON.
    return fail(std::string(error.what()));
  }
  return text;
}

Result<void> send_wallet_message(WalletChannel& channel, WalletMessage message,
                                 Undelivered undelivered) {
  QUILL_TRY(text, wallet_message_text(message));
  return channel.send(std::move(text), std::move(undelivered));
}

WalletMessage cancel_message(uint64_t new_epoch) {
  // Id 0 and an empty params array; only the epoch carries meaning.
  return {0, new_epoch, "cancel", nlohmann::ordered_json::array()};
}

}  // namespace quill::broker
