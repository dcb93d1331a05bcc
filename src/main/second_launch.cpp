#include "main/second_launch.h"

#include "command/view_labels.h"
#include "main/market_window.h"
#include "shell/main_thread.h"

namespace quill::market {

void focus_market_on_second_instance(shell::App& app, const std::vector<std::string>&,
                                     const std::string&) {
  // Each request is its own hand-over to the main thread, made after the previous one ends.
  for (auto request : {&shell::Window::unminimize, &shell::Window::show, &shell::Window::focus}) {
    shell::run_on_main_thread([&app, request] {
      if (shell::Window* window = app.window(kMarketLabel)) (window->*request)();
    });
  }
}

}  // namespace quill::market
