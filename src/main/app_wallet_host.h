/*
 * Adapts the broker's host and channel interfaces to the window shell. AppWalletHost forwards each
 * window operation to a shell::App that it refers to, and ShellWalletChannel hands each wallet
 * message to a shared shell::Channel.
 */
#pragma once

#include <memory>

#include "broker/wallet_host.h"
#include "broker/wallet_message.h"
#include "shell/app.h"
#include "shell/channel.h"

namespace quill::broker {

// The broker's window operations on the application's windows, each run on the main thread.
class AppWalletHost final : public WalletHost {
 public:
  // Only a reference is kept, so the App must outlive this host.
  explicit AppWalletHost(shell::App& app) : app_(app) {}

  bool web_view_exists(std::string_view label) override;
  std::optional<std::string> web_view_url(std::string_view label) override;
  std::optional<PhysicalSize> market_inner_size() override;
  std::optional<bool> market_window_minimized() override;
  std::optional<bool> market_window_focused() override;
  bool add_wallet_web_view(PhysicalSize size, std::function<void()> on_page_loaded,
                           std::function<void(WalletHost&)> on_page_lost) override;
  bool reload_web_view(std::string_view label) override;
  bool set_web_view_shown(std::string_view label, bool shown) override;
  bool focus_web_view(std::string_view label) override;
  bool set_web_view_modal(std::string_view label, bool modal) override;
  bool set_content_protection(bool enabled) override;
  bool wait_until_painted(std::string_view label) override;
  bool navigate_web_view(std::string_view label, const std::string& url) override;
  bool evaluate_in_web_view(std::string_view label, const std::string& script) override;
  // The only operation defined inline; it hands straight to the App without checking any view.
  void lay_out_views() override { app_.lay_out_views(); }

 private:
  shell::App& app_;
};

// The wallet page's channel of the window shell.
class ShellWalletChannel final : public WalletChannel {
 public:
  explicit ShellWalletChannel(std::shared_ptr<shell::Channel> channel)
      : channel_(std::move(channel)) {}
  // The undelivered callback goes to the shell channel with the text; a false return from the
  // shell becomes this text failure.
  Result<void> send(std::string json_text, Undelivered undelivered) override {
    if (!channel_->send(std::move(json_text), std::move(undelivered))) {
      return fail(std::string("the wallet page is gone"));
    }
    return {};
  }

 private:
  // Shared ownership keeps the shell channel object alive for as long as this wallet channel
  // exists.
  std::shared_ptr<shell::Channel> channel_;
};

}  // namespace quill::broker
