/*
 * Creates the market window with its web view and reacts to the window's events. setup_app reads
 * the bridge and metrics scripts from the asset table, loads the market route with the market
 * hooks, installs handle_window_event and spawns the update checks. handle_window_event lays out
 * the views and tells the page whether it is in front. It cancels pending wallet requests when the
 * window loses focus, is minimised or is gone. A close request instead exits, unless a restart is
 * under way.
 */
#include "main/market_window.h"

#include "base/try.h"
#include "broker/broker.h"
#include "broker/desktop_event.h"
#include "command/view_labels.h"
#include "main/compiled_context.h"
#include "main/market_hooks.h"
#include "main/update_wiring.h"
#include "main/window_host.h"
#include "shell/asset_table.h"
#include "updater/updater_service.h"
#include "updates/update_checks.h"
#include "updates/updates.h"
#include "url/parsed_url.h"

namespace quill::market {
namespace {

void start_update_checks(shell::App& app) {
  auto* updates = app.state<updates::Updates>();
  auto* wiring = app.state<UpdateWiring>();
  auto* updater = app.state<updater::UpdaterService>();
  // If any of the three states was not registered, the checks are not started and setup still
  // succeeds.
  if (updates == nullptr || wiring == nullptr || updater == nullptr) return;
  app.runtime().spawn(updates::run_update_checks(*updates, wiring->shell, *updater, app.runtime()));
}

Result<std::string> asset_text(std::string_view path) {
  const shell::CompressedAsset* asset = shell::find_asset(path);
  // A missing path and a failed decompression both end in the same error.
  auto text = asset ? shell::decompress_asset(*asset) : std::nullopt;
  if (!text) return fail("the asset " + std::string(path) + " cannot be read");
  return std::move(*text);
}

bool restart_under_way(broker::Broker& broker) {
  return broker.with_state([](const broker::BrokerInner& state) { return state.restarting; });
}

// In front: not minimised, visible, focused, and the wallet popover not shown.
bool market_in_front(shell::Window& window, broker::Broker& broker) {
  if (window.is_minimized() || !window.is_visible() || !window.is_focused()) return false;
  return !broker::popover_shown(broker);
}

void close_requested(shell::App& app, broker::Broker& broker) {
  // A close during a restart is ignored: no requests are cancelled and no exit is requested.
  if (restart_under_way(broker)) return;
  broker::cancel_pending_requests(broker);
  app.request_exit(0);
}

}  // namespace

Result<void> setup_app(shell::App& app) {
  shell::Window* window = app.create_window(
      {std::string(kMarketLabel), std::string(config::kProductName), 1440, 900, 800, 600});
  if (window == nullptr) return fail(std::string("the market window cannot be created"));
  PhysicalSize size = window->inner_size();

  std::string url = config::market_origin() + "/market";
  if (!parse_url(url)) return fail("the market URL " + url + " cannot be parsed");
  QUILL_TRY(bridge, asset_text("/bridge.js"));
  // Frame-time sampling must be in place before the bridge announces itself.
  QUILL_TRY(metrics, asset_text("/metrics.js"));

  shell::WebViewOptions options;
  options.label = kMarketLabel;
  options.url = url;
  options.init_scripts = {std::move(bridge), "", std::move(metrics)};
  options.bounds = {0, 0, size.width, size.height};
  options.hooks = market_hooks(app);
  QUILL_TRY_VOID(window->add_web_view(std::move(options)));

  window->set_event_handler(
      [&app](const shell::WindowEvent& event) { handle_window_event(app, event); });
  start_update_checks(app);
  return {};
}

void handle_window_event(shell::App& app, const shell::WindowEvent& event) {
  auto* broker = app.state<broker::Broker>();
  if (broker == nullptr) return;
  // Close requests return before the layout and the visibility event.
  if (event.kind == shell::WindowEvent::Kind::kCloseRequested) return close_requested(app, *broker);

  WindowHost host(app);
  host.lay_out_views();
  // Only a focus event with focused false counts as a loss of focus; other event kinds leave
  // requests alone at this step.
  bool focus_lost = event.kind == shell::WindowEvent::Kind::kFocused && !event.focused;
  if (focus_lost) broker::cancel_pending_requests(*broker);
  if (app.web_view(kMarketLabel) == nullptr) return;

  shell::Window* window = app.window(kMarketLabel);
  bool in_front = window != nullptr && market_in_front(*window, *broker);
  broker::emit_desktop_event(host, "visibilityChanged", in_front);
  // This cancel runs after the event is sent, so a minimised or missing window cancels pending
  // requests on every event it delivers.
  if (window == nullptr || window->is_minimized()) broker::cancel_pending_requests(*broker);
}

}  // namespace quill::market
