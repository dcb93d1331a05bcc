#include "main/second_launch.h"

#include "command/view_labels.h"
#include "shell/main_thread.h"

namespace quill::market {

void focus_market_on_second_instance(shell::App& app, const std::vector<std::string>&,
                                     const std::string&) {
  // Queued, not waited for: however long the main thread is busy, the service's thread stays free
  // to answer the next launch at once.
  shell::post_to_main_thread([&app] {
    shell::Window* window = app.window(kMarketLabel);
    if (window == nullptr) return;
    window->unminimize();
    window->show();
    window->focus();
  });
}

}  // namespace quill::market
