/*
 * Carries out the update flow's window work on the market window through the shell's helpers.
 * Reads go through read_window and view changes through with_web_view. Banner creation runs on the
 * main thread and waits for its outcome. Restart is only posted, so it returns before the app acts
 * on it.
 */
#include "main/update_shell.h"

#include "command/local_pages.h"
#include "main/market_window.h"
#include "platform/app_paths.h"
#include "shell/main_thread.h"
#include "shell/view_access.h"
#include "updates/banner_guard.h"

namespace quill::market {
std::optional<PhysicalSize> ShellUpdateHost::market_inner_size() {
  return shell::read_window<PhysicalSize>(
      app_, kMarketLabel, [](shell::Window& window) { return window.inner_size(); });
}

std::optional<double> ShellUpdateHost::market_scale_factor() {
  return shell::read_window<double>(app_, kMarketLabel,
                                    [](shell::Window& window) { return window.scale_factor(); });
}

bool ShellUpdateHost::web_view_exists(std::string_view label) {
  // The empty callback makes this a pure lookup: the result is whether the view was found.
  return shell::with_web_view(app_, label, [](shell::WebView&) {});
}

bool ShellUpdateHost::set_web_view_bounds(std::string_view label, PhysicalBounds bounds) {
  return shell::with_web_view(app_, label, [&](shell::WebView& view) { view.set_bounds(bounds); });
}

bool ShellUpdateHost::set_web_view_shown(std::string_view label, bool shown) {
  return shell::with_web_view(app_, label,
                              [&](shell::WebView& view) { shown ? view.show() : view.hide(); });
}

bool ShellUpdateHost::focus_web_view(std::string_view label) {
  return shell::with_web_view(app_, label, [](shell::WebView& view) { view.focus(); });
}

bool ShellUpdateHost::create_banner_web_view(PhysicalBounds initial) {
  // Written on the main thread and read after run_on_main_thread returns; the return value relies
  // on that order.
  bool created = false;
  shell::run_on_main_thread([&] {
    shell::Window* window = app_.window(kMarketLabel);
    // Without a market window, created stays false.
    if (window == nullptr) return;
    shell::WebViewOptions options;
    options.label = std::string(kUpdaterLabel);
    options.url = local_page_url(kUpdaterPagePath);
    options.bounds = initial;
    // The banner is added without taking focus.
    options.focus_on_create = false;
    options.hooks.on_navigation = [](const std::string& url) {
      return updates::updater_on_navigation(url);
    };
    options.hooks.on_new_window = [](const std::string& url) {
      updates::updater_on_new_window(url);
    };
    // The banner counts as created only when the window accepts the view.
    created = window->add_web_view(std::move(options)).ok();
  });
  return created;
}

std::optional<std::filesystem::path> ShellUpdateHost::application_data_dir() {
  // The platform gives an empty path when neither XDG_DATA_HOME nor a home directory is known.
  auto directory = platform::application_data_directory();
  if (directory.empty()) return std::nullopt;
  return directory;
}

void ShellUpdateHost::restart_program() {
  // The lambda captures this, so the host must still exist when the main thread runs it.
  shell::post_to_main_thread([this] { app_.request_restart(); });
}

}  // namespace quill::market
