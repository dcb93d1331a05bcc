#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace quill::shell {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// A page's channel: messages sent from any thread reach its callback in the order sent. A message
// to a view that is gone, to a document that has been replaced or whose web process ended, or that
// the page did not take, is not delivered.
class Channel {
 public:
  Channel(WebKitWebView* view, uint64_t id, uint64_t document_generation);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  uint64_t id() const { return id_; }
  // False when the view is already gone. Otherwise the message is queued for the main thread,
  // which runs `undelivered` if it does not reach the page's callback; never within this call.
  bool send(std::string message_json, std::function<void()> undelivered = {}) const;

 private:
  mutable GWeakRef view_;
  uint64_t id_;
  uint64_t document_generation_;
};

}  // namespace quill::shell
