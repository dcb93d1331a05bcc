#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command/geometry.h"
#include "command/view_labels.h"

namespace quill::broker {

// The window-shell operations of the broker. Callable from any thread: a worker's call is handed
// to the main loop and waited for. Every web view lives in the `market` window.
class WalletHost {
 public:
  virtual ~WalletHost() = default;

  virtual bool web_view_exists(std::string_view label) = 0;
  // None when the view is missing or its URL cannot be read.
  virtual std::optional<std::string> web_view_url(std::string_view label) = 0;
  // None when the `market` window is missing or its size cannot be read.
  virtual std::optional<PhysicalSize> market_inner_size() = 0;
  // None when the window is missing or its state cannot be read.
  virtual std::optional<bool> market_window_minimized() = 0;
  virtual std::optional<bool> market_window_focused() = 0;

  // Adds the hidden, transparent `wallet` web view on the local wallet page, laid over the whole
  // window without taking the focus. On the main thread, `on_page_loaded` runs whenever the
  // page's load ends and `on_page_lost` whenever the page's web process ends.
  virtual bool add_wallet_web_view(PhysicalSize size, std::function<void()> on_page_loaded,
                                   std::function<void(WalletHost&)> on_page_lost) = 0;
  virtual bool reload_web_view(std::string_view label) = 0;
  // Shown, a view takes the pointer's motion and release from a press begun on another view.
  virtual bool set_web_view_shown(std::string_view label, bool shown) = 0;
  virtual bool focus_web_view(std::string_view label) = 0;
  // While a view is modal, no other view of the window takes the focus or a key (nor the repeats
  // and release of a key pressed meanwhile), and what their pages open over the window (script
  // dialogs, menus, choosers, prompts) is refused unseen.
  virtual bool set_web_view_modal(std::string_view label, bool modal) = 0;
  virtual bool set_content_protection(bool enabled) = 0;
  // Waits until the window has painted the view as it stands now (a paint of the window that
  // drew it), or until a fault bound has passed; at once when the view is not on the screen.
  // False when the view is missing.
  virtual bool wait_until_painted(std::string_view label) = 0;
  // Waits until the view draws not one pixel (its page cleared and that frame with the window),
  // or until a fault bound has passed; at once when the view is not on the screen. False when the
  // view is missing.
  virtual bool wait_until_blank(std::string_view label) = 0;
  virtual bool navigate_web_view(std::string_view label, const std::string& url) = 0;
  // Runs the script in the page's main world; false when the view is missing.
  virtual bool evaluate_in_web_view(std::string_view label, const std::string& script) = 0;
  // Lays the window's views out again: market view, update banner and wallet view.
  virtual void lay_out_views() = 0;
};

}  // namespace quill::broker
