// The window host's wait for a blank view, asked from a worker as the broker asks it before it
// hides the wallet, on a real window under Xvfb (one app per process, as in the program): a
// hidden view keeps its last frame, so the wait must not end while the view still draws one.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <thread>

#include "command/view_labels.h"
#include "main/window_host.h"
#include "shell/app.h"
#include "shell/main_thread.h"
#include "shell/paint_watch.h"

namespace quill::market {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPage =
    "<html><body style='margin:0;background:transparent'>"
    "<div id='dialog' style='width:200px;height:200px;background:red'></div></body></html>";

TEST(WindowHost, TheWaitForABlankViewEndsOnlyOnceTheViewDrawsNothing) {
  shell::App app;
  ASSERT_TRUE(app.build({}).ok()) << "needs a display";
  shell::Window* window =
      app.create_window({std::string(kMarketLabel), "blank wait", 400, 300, 0, 0});
  ASSERT_NE(window, nullptr);
  shell::WebViewOptions options;
  options.label = std::string(kWalletLabel);
  options.url = "about:blank";
  options.transparent = true;
  options.fill_window = true;
  auto added = window->add_web_view(std::move(options));
  ASSERT_TRUE(added.ok());
  WebKitWebView* view = (*added)->widget();
  webkit_web_view_load_html(view, kPage, nullptr);
  auto until = std::chrono::steady_clock::now() + 60s;
  while (shell::widget_draws_nothing(GTK_WIDGET(view)) &&
         std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  ASSERT_FALSE(shell::widget_draws_nothing(GTK_WIDGET(view))) << "the dialog was never drawn";

  // The page clears its dialog and at once asks to be hidden, as the wallet page does.
  bool returned = false;
  bool blank_at_return = false;
  std::thread broker([&] {
    WindowHost host(app);
    host.evaluate_in_web_view(kWalletLabel, "document.getElementById('dialog').remove()");
    host.wait_until_blank(kWalletLabel);
    shell::post_to_main_thread([&] {
      blank_at_return = shell::widget_draws_nothing(GTK_WIDGET(view));
      returned = true;
    });
  });
  while (!returned) g_main_context_iteration(nullptr, TRUE);
  broker.join();
  EXPECT_TRUE(blank_at_return) << "the wait ended while the view still drew the dialog";
}

}  // namespace
}  // namespace quill::market
