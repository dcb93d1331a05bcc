#include "main/window_host.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include <gtk/gtk.h>

#include "broker/wallet_popover.h"
#include "command/local_pages.h"
#include "main/view_layout.h"
#include "platform/app_paths.h"
#include "shell/main_thread.h"
#include "shell/view_access.h"
#include "updates/banner_guard.h"

namespace quill::market {
namespace {

using shell::with_web_view;

// A paint takes a frame, a few seconds on a machine under heavy load; past this the window is not
// painting at all (no display) and waiting longer shows nothing.
constexpr std::chrono::milliseconds kPaintLimit{10000};

template <class T, class F>
std::optional<T> read_market_window(shell::App& app, F read) {
  return shell::read_window<T>(app, kMarketLabel, read);
}

// Starts one of the view's paint watches on the main thread and waits for its end, or for the
// fault bound; false when the view is missing.
bool wait_on_web_view(shell::App& app, std::string_view label,
                      void (shell::WebView::*watch)(std::function<void()>,
                                                    std::chrono::milliseconds)) {
  auto ended = std::make_shared<std::promise<void>>();
  auto finished = ended->get_future();
  bool found = with_web_view(app, label, [&](shell::WebView& view) {
    (view.*watch)([ended] { ended->set_value(); }, kPaintLimit);
  });
  // The main thread cannot wait for its own paint.
  if (found && !shell::on_main_thread()) finished.wait();
  return found;
}

// Adds a child web view to the market window; false when the window is missing or refuses it.
bool add_to_market_window(shell::App& app, shell::WebViewOptions options) {
  bool added = false;
  shell::run_on_main_thread([&] {
    if (shell::Window* window = app.window(kMarketLabel)) {
      added = window->add_web_view(std::move(options)).ok();
    }
  });
  return added;
}

}  // namespace

bool WindowHost::web_view_exists(std::string_view label) {
  return with_web_view(app_, label, [](shell::WebView&) {});
}

std::optional<PhysicalSize> WindowHost::market_inner_size() {
  return read_market_window<PhysicalSize>(
      app_, [](shell::Window& window) { return window.inner_size(); });
}

bool WindowHost::focus_web_view(std::string_view label) {
  return with_web_view(app_, label, [](shell::WebView& view) { view.focus(); });
}

void WindowHost::lay_out_views() { market::lay_out_views(app_); }

std::optional<std::string> WindowHost::web_view_url(std::string_view label) {
  std::optional<std::string> url;
  with_web_view(app_, label, [&](shell::WebView& view) { url = view.current_url(); });
  return url;
}

std::optional<bool> WindowHost::market_window_minimized() {
  return read_market_window<bool>(app_,
                                  [](shell::Window& window) { return window.is_minimized(); });
}

std::optional<bool> WindowHost::market_window_focused() {
  return read_market_window<bool>(app_, [](shell::Window& window) { return window.is_focused(); });
}

bool WindowHost::add_wallet_web_view(PhysicalSize size, std::function<void()> on_page_loaded,
                                     std::function<void(broker::WalletHost&)> on_page_lost) {
  shell::WebViewOptions options;
  options.label = std::string(kWalletLabel);
  options.url = local_page_url(kWalletPagePath);
  options.bounds = {0, 0, size.width, size.height};
  options.transparent = true;
  options.focus_on_create = false;
  options.hidden = true;
  options.composites_while_hidden = true;
  options.fill_window = true;
  options.hooks.on_navigation = broker::wallet_on_navigation;
  options.hooks.on_page_load = [on_page_loaded =
                                    std::move(on_page_loaded)](shell::PageLoadEvent event) {
    if (event == shell::PageLoadEvent::kFinished) on_page_loaded();
  };
  options.hooks.on_web_process_terminated = [&app = app_, on_page_lost = std::move(on_page_lost)] {
    WindowHost host(app);
    on_page_lost(host);
  };
  return add_to_market_window(app_, std::move(options));
}

bool WindowHost::reload_web_view(std::string_view label) {
  return with_web_view(app_, label, [](shell::WebView& view) { view.reload(); });
}

bool WindowHost::set_web_view_shown(std::string_view label, bool shown) {
  return with_web_view(app_, label, [shown](shell::WebView& view) {
    if (!shown) {
      view.hide();
      return;
    }
    view.show();
    // A press begun on a view beneath keeps its motion and release there until it ends; the grab
    // ended, they go to the view shown over it, which then sees a release it never saw pressed.
    gdk_seat_ungrab(
        gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(view.widget()))));
  });
}

bool WindowHost::set_web_view_modal(std::string_view label, bool modal) {
  return with_web_view(app_, label,
                       [modal](shell::WebView& view) { view.window().set_modal(view, modal); });
}

bool WindowHost::set_content_protection(bool enabled) {
  return read_market_window<bool>(app_,
                                  [enabled](shell::Window& window) {
                                    window.set_content_protection(enabled);
                                    return true;
                                  })
      .has_value();
}

bool WindowHost::wait_until_painted(std::string_view label) {
  return wait_on_web_view(app_, label, &shell::WebView::when_painted);
}

bool WindowHost::wait_until_blank(std::string_view label) {
  return wait_on_web_view(app_, label, &shell::WebView::when_blank);
}

bool WindowHost::navigate_web_view(std::string_view label, const std::string& url) {
  return with_web_view(app_, label, [&](shell::WebView& view) { view.navigate(url); });
}

bool WindowHost::evaluate_in_web_view(std::string_view label, const std::string& script) {
  return with_web_view(app_, label, [&](shell::WebView& view) { view.evaluate_in_page(script); });
}

bool WindowHost::create_banner_web_view(PhysicalBounds initial) {
  shell::WebViewOptions options;
  options.label = std::string(kUpdaterLabel);
  options.url = local_page_url(kUpdaterPagePath);
  options.bounds = initial;
  options.focus_on_create = false;
  options.hooks.on_navigation = [](const std::string& url) {
    return updates::updater_on_navigation(url);
  };
  options.hooks.on_new_window = [](const std::string& url) { updates::updater_on_new_window(url); };
  return add_to_market_window(app_, std::move(options));
}

std::optional<std::filesystem::path> WindowHost::application_data_dir() {
  // The platform gives an empty path when neither XDG_DATA_HOME nor a home directory is known.
  auto directory = platform::application_data_directory();
  if (directory.empty()) return std::nullopt;
  return directory;
}

void WindowHost::restart_program() {
  shell::post_to_main_thread([&app = app_] { app.request_restart(); });
}

}  // namespace quill::market
