// The one layout step on a real window (under Xvfb; one app per process, as in the program): the
// market view above a shown update banner, the banner docked along the bottom or kept just below
// the window, the wallet over the window.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "broker/broker.h"
#include "command/view_labels.h"
#include "main/view_layout.h"
#include "shell/app.h"
#include "updates/banner_layout.h"
#include "updates/updates.h"

namespace quill::market {
namespace {

class ViewLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    app.manage(broker);
    app.manage(updates);
    ASSERT_TRUE(app.build({}).ok()) << "needs a display";
  }

  shell::Window& open_window() {
    shell::Window* window =
        app.create_window({std::string(kMarketLabel), "layout", 1000, 700, 0, 0});
    EXPECT_NE(window, nullptr);
    return *window;
  }

  // Every view starts in a corner, so a layout that passes one over leaves it there.
  static void add_view(shell::Window& window, std::string_view label, bool over_the_window) {
    shell::WebViewOptions options;
    options.label = std::string(label);
    options.url = "about:blank";
    options.bounds = {0, 0, 1, 1};
    options.focus_on_create = false;
    options.hidden = over_the_window;
    options.fill_window = over_the_window;
    ASSERT_TRUE(window.add_web_view(std::move(options)).ok()) << label;
  }

  void set_state(bool pending, bool dismissed, bool popover) {
    updates->with_state([&](updates::UpdateState& state) {
      state.pending_update.reset();
      if (pending) state.pending_update = updater::Update{"1.0.0", "", "", {}};
      state.dismissed = dismissed;
    });
    broker->with_state([&](broker::BrokerInner& state) { state.popover_visible = popover; });
  }

  PhysicalBounds bounds(std::string_view label) { return app.web_view(label)->bounds(); }

  shell::App app;
  std::shared_ptr<broker::Broker> broker = std::make_shared<broker::Broker>();
  std::shared_ptr<updates::Updates> updates = std::make_shared<updates::Updates>();
};

TEST_F(ViewLayout, PlacesEveryViewThatExists) {
  lay_out_views(app);  // no window yet: nothing to place

  shell::Window& window = open_window();
  add_view(window, kMarketLabel, false);
  const PhysicalSize inner = window.inner_size();
  const int w = inner.width, h = inner.height;
  set_state(true, false, false);
  lay_out_views(app);
  EXPECT_EQ(bounds(kMarketLabel), (PhysicalBounds{0, 0, w, h})) << "no banner to make room for";

  add_view(window, kWalletLabel, true);
  add_view(window, kUpdaterLabel, false);
  const int b = static_cast<int>(updates::banner_height(window.scale_factor()));
  const struct {
    bool pending;
    bool dismissed;
    bool popover;
    bool shown;
  } cases[] = {
      {true, false, false, true},
      {true, false, true, false},
      {true, true, false, false},
      {false, false, false, false},
      // and back once nothing holds it hidden
      {true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pending " << c.pending << " dismissed " << c.dismissed
                                      << " popover " << c.popover);
    set_state(c.pending, c.dismissed, c.popover);
    lay_out_views(app);
    const int market = c.shown ? h - b : h;
    EXPECT_EQ(bounds(kMarketLabel), (PhysicalBounds{0, 0, w, market}));
    EXPECT_EQ(bounds(kUpdaterLabel), (PhysicalBounds{0, market, w, b}));
    EXPECT_EQ(app.web_view(kUpdaterLabel)->is_shown(), c.shown);
    EXPECT_EQ(bounds(kWalletLabel), (PhysicalBounds{0, 0, w, h}));
  }

  // A worker's layout waits for the main loop, which places the views.
  set_state(true, false, true);
  auto done = std::async(std::launch::async, [this] { lay_out_views(app); });
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_FALSE(app.web_view(kUpdaterLabel)->is_shown());
  EXPECT_EQ(bounds(kMarketLabel), (PhysicalBounds{0, 0, w, h}));
}

}  // namespace
}  // namespace quill::market
