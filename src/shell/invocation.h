#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "command/calling_view.h"
#include "shell/channel.h"

namespace quill::shell {

// The answer slot of one page call. It is answered exactly once, from any thread; later answers
// are dropped.
class Reply {
 public:
  using Sender = std::function<void(bool ok, std::string json_text)>;
  explicit Reply(Sender sender) : sender_(std::move(sender)) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  template <class Json>
  void resolve(const Json& value) {
    send(true, value.dump());
  }
  template <class Json>
  void reject(const Json& value) {
    send(false, value.dump());
  }
  void reject_text(const std::string& text) { send(false, nlohmann::json(text).dump()); }

 private:
  void send(bool ok, std::string json_text);

  Sender sender_;
  std::atomic<bool> answered_{false};
};

// A command call as the dispatcher sees it.
struct Invocation {
  std::string command;
  // Of the call's text, in UTF-16 units. A call longer than every command of its view admits
  // comes with no arguments: its text was not read past the command.
  std::size_t text_length = 0;
  // Ordered, so that values passed through (parameters, results) keep their member order.
  nlohmann::ordered_json args;
  // Arguments that could not be read, with the reason (a key repeated inside them).
  std::map<std::string, std::string> unreadable_args;
  std::shared_ptr<CallingView> caller;
  std::shared_ptr<Reply> reply;
  // Opens the calling page's channel of that number.
  std::function<std::shared_ptr<Channel>(uint64_t)> open_channel;
};

}  // namespace quill::shell
