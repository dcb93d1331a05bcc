// The paint watches on a real web view under Xvfb: a view is blank only once the window has its
// cleared frame, which comes a moment after the page cleared itself.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

#include "shell/paint_watch.h"

namespace quill::shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPage =
    "<html><body style='margin:0;background:transparent'>"
    "<div id='box' style='width:200px;height:200px;background:red'></div></body></html>";

class PaintWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    view_ = webkit_web_view_new();
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view_), &clear);
    gtk_container_add(GTK_CONTAINER(window_), view_);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view_), kPage, nullptr);
    gtk_widget_show_all(window_);
    ASSERT_TRUE(run_until([this] { return drawn_once_ && !widget_draws_nothing(view_); }, 60s))
        << "the page's box was never drawn";
  }

  void TearDown() override { gtk_widget_destroy(window_); }

  // Runs the main loop until `done` holds (read after each paint) or `limit` has passed.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    gulong painted = g_signal_connect(
        gtk_widget_get_frame_clock(window_), "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, bool* drawn) { *drawn = true; }), &drawn_once_);
    bool held = false;
    while (Clock::now() < until && !(held = drawn_once_ && done())) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(window_), painted);
    return held;
  }

  void clear_page() {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_),
                                        "document.getElementById('box').remove()", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  // Starts the blank watch now; gives how long it took and whether the view drew nothing then.
  std::pair<std::chrono::milliseconds, bool> wait_blank(std::chrono::milliseconds limit) {
    auto started = Clock::now();
    bool ended = false;
    bool blank_then = false;
    when_widget_blank(
        view_,
        [&] {
          ended = true;
          blank_then = widget_draws_nothing(view_);
        },
        limit);
    EXPECT_TRUE(run_until([&] { return ended; }, limit + 5s)) << "the watch never ended";
    return {std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started),
            blank_then};
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  bool drawn_once_ = false;
};

TEST_F(PaintWatch, AClearedPageIsBlankOnlyOnceTheWindowHasItsEmptyFrame) {
  clear_page();
  // The view still holds the box's frame: the page has cleared, the window does not have it yet.
  EXPECT_FALSE(widget_draws_nothing(view_));
  auto [took, blank] = wait_blank(10s);
  EXPECT_TRUE(blank);
  EXPECT_LT(took, 10s);
}

TEST_F(PaintWatch, AViewThatKeepsItsInkEndsTheWatchAtTheLimit) {
  auto [took, blank] = wait_blank(300ms);
  EXPECT_FALSE(blank);
  EXPECT_GE(took, 300ms);
}

TEST_F(PaintWatch, AHiddenViewEndsTheWatchAtOnce) {
  gtk_widget_hide(view_);
  EXPECT_LT(wait_blank(10s).first, 1s);
}

}  // namespace
}  // namespace quill::shell
