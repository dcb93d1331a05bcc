#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "command/geometry.h"
#include "command/view_labels.h"

namespace quill::updates {

// A page channel of the window shell that the banner registered. Messages reach the page in the
// order they are sent.
class BannerChannel {
 public:
  virtual ~BannerChannel() = default;
  virtual Result<void> send(std::string_view json_text) = 0;
};

// The window-shell operations the update flow uses. Callable from any thread: a worker's call is
// handed to the main loop and waited for.
class UpdateShell {
 public:
  virtual ~UpdateShell() = default;
  // Inner size of the `market` window; none when the window is missing or its size unreadable.
  virtual std::optional<PhysicalSize> market_inner_size() = 0;
  virtual bool web_view_exists(std::string_view label) = 0;
  virtual bool focus_web_view(std::string_view label) = 0;
  // Lays the window's views out again: the banner is shown while an update is pending, not
  // dismissed and the wallet popover is not shown, and the market view takes the rest.
  virtual void lay_out_views() = 0;
  // Creates the `updater` child web view of the `market` window on the local page
  // "/updater.html", without taking the focus, with updater_on_navigation and
  // updater_on_new_window as its hooks.
  virtual bool create_banner_web_view(PhysicalBounds initial) = 0;
  virtual std::optional<std::filesystem::path> application_data_dir() = 0;
  // Ends the event loop and starts the program again.
  virtual void restart_program() = 0;
};

// The broker's side of the update flow.
class BrokerGate {
 public:
  virtual ~BrokerGate() = default;
  // With the request-state mutex and then the storage lock held: when `restarting`, `loading`
  // and `popover_visible` are false, `pending` and `in_flight` are empty, and then
  // `no_recovery_record()` holds, sets `restarting` and answers true.
  virtual bool begin_restart_if_idle(const std::function<bool()>& no_recovery_record) = 0;
  // Sets `restarting` to false under the request-state mutex.
  virtual void clear_restart() = 0;
};

}  // namespace quill::updates
