/*
 * Adapters that let the broker and the update banner send JSON text through a shell channel. Each
 * holds a shared_ptr, so the channel lives as long as the adapter.
 */
#pragma once

#include <memory>

#include "broker/wallet_message.h"
#include "shell/channel.h"
#include "updates/update_host.h"

namespace quill::market {

// The wallet page's channel of the window shell.
class ShellWalletChannel final : public broker::WalletChannel {
 public:
  explicit ShellWalletChannel(std::shared_ptr<shell::Channel> channel)
      : channel_(std::move(channel)) {}
  Result<void> send(std::string json_text, broker::Undelivered undelivered) override {
    // A refused send becomes an error for the broker; the undelivered handler is passed to the
    // channel along with the text.
    if (!channel_->send(std::move(json_text), std::move(undelivered))) {
      return fail(std::string("the wallet page is gone"));
    }
    return {};
  }

 private:
  std::shared_ptr<shell::Channel> channel_;
};

// The banner page's channel.
class ShellBannerChannel final : public updates::BannerChannel {
 public:
  explicit ShellBannerChannel(std::shared_ptr<shell::Channel> channel)
      : channel_(std::move(channel)) {}
  Result<void> send(std::string_view json_text) override {
    // The channel's answer is not consulted here; this send always returns success.
    channel_->send(std::string(json_text));
    return {};
  }

 private:
  std::shared_ptr<shell::Channel> channel_;
};

}  // namespace quill::market
