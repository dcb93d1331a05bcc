#pragma once

#include <memory>

#include "main/update_gate.h"
#include "main/update_shell.h"
#include "shell/channel.h"
#include "updates/update_host.h"

namespace quill::market {

// The shell and broker adapters of the update flow, kept as managed state for the commands,
// the window events and the update task.
struct UpdateWiring {
  UpdateWiring(shell::App& app, broker::Broker& broker) : shell(app), gate(broker) {}
  ShellUpdateHost shell;
  BrokerUpdateGate gate;
};

// The banner page's channel.
class ShellBannerChannel final : public updates::BannerChannel {
 public:
  explicit ShellBannerChannel(std::shared_ptr<shell::Channel> channel)
      : channel_(std::move(channel)) {}
  Result<void> send(std::string_view json_text) override {
    channel_->send(std::string(json_text));
    return {};
  }

 private:
  std::shared_ptr<shell::Channel> channel_;
};

}  // namespace quill::market
