#pragma once

#include <cstdint>
#include <string>

#include <webkit2/webkit2.h>

namespace quill::shell {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// A page's channel: messages sent from any thread reach its callback in the order sent. Sending
// to a view that is gone, or that has loaded another document since, does nothing.
class Channel {
 public:
  Channel(WebKitWebView* view, uint64_t id, uint64_t document_generation);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  uint64_t id() const { return id_; }
  void send(std::string message_json) const;

 private:
  mutable GWeakRef view_;
  uint64_t id_;
  uint64_t document_generation_;
};

}  // namespace quill::shell
