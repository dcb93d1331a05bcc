#pragma once

#include "broker/wallet_host.h"
#include "shell/app.h"
#include "updates/update_host.h"

namespace quill::market {

// The window operations of the broker and of the update flow, on the application's one window.
// Callable from any thread: each is carried out on the main thread. Holds nothing but the app,
// so a command or an event makes its own.
class WindowHost final : public broker::WalletHost, public updates::UpdateShell {
 public:
  explicit WindowHost(shell::App& app) : app_(app) {}

  // Both interfaces.
  bool web_view_exists(std::string_view label) override;
  std::optional<PhysicalSize> market_inner_size() override;
  bool focus_web_view(std::string_view label) override;
  void lay_out_views() override;

  // The broker's.
  std::optional<std::string> web_view_url(std::string_view label) override;
  std::optional<bool> market_window_minimized() override;
  std::optional<bool> market_window_focused() override;
  bool add_wallet_web_view(PhysicalSize size, std::function<void()> on_page_loaded,
                           std::function<void(broker::WalletHost&)> on_page_lost) override;
  bool reload_web_view(std::string_view label) override;
  bool set_web_view_shown(std::string_view label, bool shown) override;
  bool set_web_view_modal(std::string_view label, bool modal) override;
  bool set_content_protection(bool enabled) override;
  bool wait_until_painted(std::string_view label) override;
  bool wait_until_blank(std::string_view label) override;
  bool navigate_web_view(std::string_view label, const std::string& url) override;
  bool evaluate_in_web_view(std::string_view label, const std::string& script) override;

  // The update flow's.
  bool create_banner_web_view(PhysicalBounds initial) override;
  std::optional<std::filesystem::path> application_data_dir() override;
  void restart_program() override;

 private:
  shell::App& app_;
};

}  // namespace quill::market
