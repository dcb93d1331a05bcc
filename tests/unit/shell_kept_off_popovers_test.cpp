// Popovers kept off a real web view under Xvfb: WebKit's form-validation bubble, which GTK draws
// above every child of the window, never draws while its view's popovers are kept off, whether
// it was up before or comes later.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <vector>

#include "shell/kept_off_popovers.h"

namespace quill::shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The field left and reported again every 100 ms: WebKit shows a new bubble each time.
constexpr const char* kPage =
    "<html><body><input id='field' style='margin:100px'><script>"
    "const field = document.getElementById('field');"
    "field.setCustomValidity('Safe to approve.');"
    "window.timer = setInterval(() => { field.blur(); field.reportValidity(); }, 100);"
    "</script></body></html>";

// Records every popover mapped during the running test and how many times any of them drew.
struct Seen {
  std::vector<GtkWidget*> popovers;
  int draws = 0;
};

// Global because the map hook and the draw handler get no user data; null between tests so later
// signals are ignored.
Seen* seen = nullptr;

gboolean count_draw(GtkWidget*, cairo_t*, gpointer) {
  if (seen != nullptr) seen->draws++;
  // Returning FALSE lets the draw go ahead; the handler only counts.
  return FALSE;
}

// Runs on every widget's map emission; returning TRUE keeps the hook installed for later ones.
gboolean on_map(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
  if (seen == nullptr || !GTK_IS_POPOVER(widget)) return TRUE;
  // The reference keeps the pointer valid until TearDown releases it; a popover mapped again is
  // pushed again.
  seen->popovers.push_back(GTK_WIDGET(g_object_ref(widget)));
  // The mark stops a popover mapped several times from getting a second draw handler, which would
  // count its draws twice.
  if (g_object_get_data(G_OBJECT(widget), "counted") == nullptr) {
    g_object_set_data(G_OBJECT(widget), "counted", widget);
    g_signal_connect(widget, "draw", G_CALLBACK(count_draw), nullptr);
  }
  return TRUE;
}

class KeptOffPopovers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    // An emission hook stays for the process, so it is added once per suite and scoped to a test
    // through seen.
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, nullptr,
                               nullptr);
  }

  void SetUp() override {
    seen = &seen_;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 600, 400);
    view_ = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window_), view_);
    gtk_widget_show_all(window_);
  }

  void TearDown() override {
    seen = nullptr;
    for (GtkWidget* popover : seen_.popovers) g_object_unref(popover);
    gtk_widget_destroy(window_);
  }

  void load() { webkit_web_view_load_html(WEBKIT_WEB_VIEW(view_), kPage, nullptr); }

  // Polls without blocking, sleeping 1 ms per pass, and checks done once more after the limit so a
  // result reached on the last pass counts.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (done()) return true;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return done();
  }

  void run_for(std::chrono::milliseconds time) {
    run_until([] { return false; }, time);
  }

  // Once the page shows no more bubbles; a mapped one is hidden only a moment later.
  void stop_page() {
    bool stopped = false;
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view_), "clearInterval(window.timer)", -1, nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; },
        &stopped);
    // Waits for the script to have run, so no bubble is reported after this point.
    ASSERT_TRUE(run_until([&] { return stopped; }, 10s));
    run_for(100ms);
  }

  bool any_popover_visible() {
    for (GtkWidget* popover : seen_.popovers) {
      if (gtk_widget_get_visible(popover)) return true;
    }
    return false;
  }

  Seen seen_;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
};

TEST_F(KeptOffPopovers, ABubbleUpIsHiddenAtOnceAndLaterOnesNeverDraw) {
  load();
  // Waits for a real draw, so a bubble is known to be up before popovers are kept off.
  ASSERT_TRUE(run_until([this] { return seen_.draws > 0; }, 60s)) << "no bubble ever drew";
  keep_popovers_off(view_, true);
  // A bubble already up must be hidden at once, before any loop iteration.
  EXPECT_FALSE(any_popover_visible());
  std::size_t mapped = seen_.popovers.size();
  int draws = seen_.draws;
  run_for(1500ms);
  // New maps show the page kept reporting; unchanged draws show none of them reached the screen.
  EXPECT_GT(seen_.popovers.size(), mapped) << "the page showed no bubble meanwhile";
  EXPECT_EQ(seen_.draws, draws);

  keep_popovers_off(view_, false);
  // Turning it off again must let later bubbles draw.
  EXPECT_TRUE(run_until([this, draws] { return seen_.draws > draws; }, 10s))
      << "no bubble drew once kept off no longer";
}

TEST_F(KeptOffPopovers, KeptOffBeforeTheFirstBubbleNoneDraws) {
  keep_popovers_off(view_, true);
  load();
  // Five maps ensure several bubbles came while kept off; none may have drawn.
  ASSERT_TRUE(run_until([this] { return seen_.popovers.size() >= 5; }, 60s))
      << "the page showed too few bubbles";
  stop_page();
  EXPECT_EQ(seen_.draws, 0);
  EXPECT_FALSE(any_popover_visible());
}

}  // namespace
}  // namespace quill::shell
