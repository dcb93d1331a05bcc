/*
 * Reads the update and broker state, each under its own lock, before touching the window. It then
 * sizes the market view, the banner and the wallet in one main-thread pass from the window's size
 * and scale.
 */
#include "main/view_layout.h"

#include "broker/broker.h"
#include "command/view_labels.h"
#include "shell/main_thread.h"
#include "updates/banner_layout.h"

namespace quill::market {

void lay_out_views(shell::App& app) {
  // One lock after the other, and neither held over a window operation.
  auto* updates = app.state<updates::Updates>();
  auto* broker = app.state<broker::Broker>();
  // Missing update or broker state reads as no banner wanted and no popover shown.
  const bool banner_wanted = updates != nullptr && updates::update_banner_wanted(*updates);
  const bool popover_shown = broker != nullptr && broker::popover_shown(*broker);

  shell::run_on_main_thread([&] {
    shell::Window* window = app.window(kMarketLabel);
    if (window == nullptr) return;
    const PhysicalSize inner = window->inner_size();
    shell::WebView* banner = window->web_view(kUpdaterLabel);
    const bool shown = banner_wanted && !popover_shown && banner != nullptr;
    const auto layout = updates::compute_banner_layout(inner, window->scale_factor(), shown);
    if (shell::WebView* market = window->web_view(kMarketLabel)) market->set_bounds(layout.market);
    // A hidden banner is still moved to its computed bounds before it is hidden.
    if (banner != nullptr) {
      banner->set_bounds(layout.banner);
      if (shown) {
        banner->show();
      } else {
        banner->hide();
      }
    }
    if (shell::WebView* wallet = window->web_view(kWalletLabel)) {
      wallet->set_bounds({0, 0, inner.width, inner.height});
    }
  });
}

}  // namespace quill::market
