#pragma once

#include "shell/app.h"
#include "updates/update_host.h"

namespace quill::market {

// The window-shell operations of the update flow, on the market window. Callable from any
// thread: each is carried out on the main thread.
class ShellUpdateHost final : public updates::UpdateShell {
 public:
  explicit ShellUpdateHost(shell::App& app) : app_(app) {}

  std::optional<PhysicalSize> market_inner_size() override;
  std::optional<double> market_scale_factor() override;
  bool web_view_exists(std::string_view label) override;
  bool set_web_view_bounds(std::string_view label, PhysicalBounds bounds) override;
  bool set_web_view_shown(std::string_view label, bool shown) override;
  bool focus_web_view(std::string_view label) override;
  bool create_banner_web_view(PhysicalBounds initial) override;
  std::optional<std::filesystem::path> application_data_dir() override;
  void restart_program() override;

 private:
  shell::App& app_;
};

}  // namespace quill::market
