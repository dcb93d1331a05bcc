/*
 * Checks the update banner's parts. require_update_banner accepts a call only from the view
 * labelled updater at the local updater.html page. The tests also cover the navigation hooks, the
 * banner's height and its split of the window with the market view, and when the banner is wanted.
 * Dismissal is exercised through a FakeShell, and update_ready answers the status and registers
 * the channel that later status pushes use. Updates holds the UpdateState that tests set and read
 * through with_state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "command/calling_view.h"
#include "support/update_fakes.h"
#include "updates/banner_commands.h"
#include "updates/banner_guard.h"
#include "updates/banner_layout.h"

namespace quill::updates {
namespace {

using testing::FakeShell;
using testing::RecordingChannel;
using testing::ViewState;

// The refusal for any other view or page, carrying the JSON-RPC invalid-params code.
const WalletError kNotBanner{-32602, "Only the local update banner may use this command."};
// A calling view that passes the guard, used by the command tests below.
const FixedCallingView kBanner("updater", "quill://localhost/updater.html");

TEST(BannerGuard, AcceptsOnlyTheLocalBannerPage) {
  const struct {
    const char* label;
    std::optional<std::string> url;
    std::optional<WalletError> refusal;
  } cases[] = {
      {"updater", "quill://localhost/updater.html", std::nullopt},
      {"updater", "http://localhost/updater.html", std::nullopt},
      {"updater", "https://localhost:8080/updater.html?x=1#top", std::nullopt},
      {"updater", "https://user:pw@localhost/updater.html", std::nullopt},
      {"updater", std::nullopt, wallet_cancelled_error()},
      {"wallet", std::nullopt, wallet_cancelled_error()},
      {"wallet", "quill://localhost/updater.html", kNotBanner},
      {"market", "quill://localhost/updater.html", kNotBanner},
      {"updater", "quill://example.com/updater.html", kNotBanner},
      {"updater", "file://localhost/updater.html", kNotBanner},
      {"updater", "quill://localhost/wallet.html", kNotBanner},
      {"updater", "quill://localhost/updater.html/", kNotBanner},
      {"updater", "quill://localhost/Updater.html", kNotBanner},
      {"updater", "not a url", kNotBanner},
  };
  for (const auto& c : cases) {
    const auto result = require_update_banner(FixedCallingView(c.label, c.url));
    SCOPED_TRACE(std::string(c.label) + " " + c.url.value_or("(unreadable)"));
    // ok() must match whether a refusal is expected, and any refusal must be exactly the listed
    // error.
    ASSERT_EQ(result.ok(), !c.refusal);
    if (c.refusal) {
      EXPECT_EQ(result.error(), *c.refusal);
    }
  }
}

TEST(BannerHooks, AllowOnlyTheBannerPageAndNoNewWindow) {
  // Navigation is allowed only to the local banner page, fragment included; a new window is
  // refused even for that page.
  EXPECT_TRUE(updater_on_navigation("quill://localhost/updater.html#x"));
  EXPECT_FALSE(updater_on_navigation("https://example.com/"));
  EXPECT_FALSE(updater_on_navigation("quill://localhost/wallet.html"));
  EXPECT_FALSE(updater_on_new_window("quill://localhost/updater.html"));
}

TEST(BannerLayout, HeightFollowsTheScaleFactor) {
  const struct {
    double scale;
    std::uint32_t height;
  } cases[] = {{1.0, 76}, {1.25, 95}, {1.5, 114}, {2.0, 152}, {0.0, 0}, {1e12, 4294967295u}};
  for (const auto& c : cases) EXPECT_EQ(banner_height(c.scale), c.height) << c.scale;
}

TEST(BannerLayout, SplitsTheInnerArea) {
  const struct {
    PhysicalSize inner;
    double scale;
    bool shown;
    BannerLayout layout;
  } cases[] = {
      {{1440, 900}, 1.0, true, {{0, 0, 1440, 824}, {0, 824, 1440, 76}}},
      {{2880, 1800}, 2.0, true, {{0, 0, 2880, 1648}, {0, 1648, 2880, 152}}},
      {{1440, 900}, 1.0, false, {{0, 0, 1440, 900}, {0, 900, 1440, 76}}},
      {{800, 50}, 1.0, true, {{0, 0, 800, 0}, {0, 0, 800, 76}}},
      // A banner past the window system's ints stays the largest one, never a negative height.
      {{800, 600}, 1e12, true, {{0, 0, 800, 0}, {0, 0, 800, std::numeric_limits<int>::max()}}},
  };
  // The market takes the top and the banner a strip of banner_height below it, as in 900 - 76 =
  // 824. Hidden, the banner sits just below the inner area while the market fills all of it. When
  // the window is shorter than the banner, the market height becomes 0 and the banner starts at 0
  // with its full height.
  for (const auto& c : cases) {
    const auto layout = compute_banner_layout(c.inner, c.scale, c.shown);
    EXPECT_EQ(layout.market, c.layout.market);
    EXPECT_EQ(layout.banner, c.layout.banner);
  }
}

TEST(BannerLayout, IsWantedWhileAnUpdateIsPendingAndNotDismissed) {
  const struct {
    bool pending;
    bool dismissed;
    bool wanted;
  } cases[] = {
      {true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    // A fresh Updates per case, so the flags set in one case cannot carry into the next.
    Updates updates;
    updates.with_state([&](UpdateState& state) {
      // Only the presence of a pending update matters here, so the remaining fields are left
      // empty.
      if (c.pending) state.pending_update = updater::Update{"1.0.0", "", "", {}};
      state.dismissed = c.dismissed;
    });
    EXPECT_EQ(update_banner_wanted(updates), c.wanted) << c.pending << c.dismissed;
  }
}

class BannerDismissal : public ::testing::Test {
 protected:
  // Registers both views with the fake shell and starts each test with a pending update.
  BannerDismissal() {
    shell.views["market"] = {};
    shell.views["updater"] = {};
    updates.with_state([](UpdateState& state) {
      state.pending_update = updater::Update{"1.0.0", "", "", {}};
    });
  }
  ViewState market() { return shell.views["market"]; }

  Updates updates;
  // FakeShell is built from updates, and members initialise in declaration order, so updates must
  // stay declared above it.
  FakeShell shell{updates};
};

TEST_F(BannerDismissal, LaysTheViewsOutWithoutTheBannerAndFocusesTheMarket) {
  // A successful dismissal answers null, records one layout pass with the banner hidden, and
  // focuses the market view.
  const auto result = update_dismiss(kBanner, updates, shell);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->is_null());
  EXPECT_EQ(shell.layouts, std::vector<bool>{false});
  EXPECT_TRUE(market().focused);
}

TEST_F(BannerDismissal, DuringAnInstallationChangesNothing) {
  // While installing, dismissal is refused and leaves the flag, the layouts and the focus
  // unchanged.
  updates.with_state([](UpdateState& state) { state.installing = true; });
  const auto result = update_dismiss(kBanner, updates, shell);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), (WalletError{-32602, "An update is already in progress."}));
  EXPECT_FALSE(updates.with_state([](const UpdateState& state) { return state.dismissed; }));
  EXPECT_TRUE(shell.layouts.empty());
  EXPECT_FALSE(market().focused);
}

TEST_F(BannerDismissal, WithoutAnUpdateStillSetsTheFlag) {
  // With no pending update, dismissal still sets dismissed and lays the views out without the
  // banner.
  updates.with_state([](UpdateState& state) { state.pending_update.reset(); });
  ASSERT_TRUE(update_dismiss(kBanner, updates, shell).ok());
  EXPECT_TRUE(updates.with_state([](const UpdateState& state) { return state.dismissed; }));
  EXPECT_EQ(shell.layouts, std::vector<bool>{false});
}

TEST(UpdateReady, AnswersTheStatusAndTheLatestChannelGetsThePushes) {
  Updates updates;
  auto first = std::make_shared<RecordingChannel>();
  auto second = std::make_shared<RecordingChannel>();
  const auto answer = update_ready(kBanner, updates, first);
  ASSERT_TRUE(answer.ok());
  // A fresh state answers empty strings and a null progress.
  EXPECT_EQ(answer->dump(), R"({"version":"","phase":"","progress":null,"message":""})");
  // The second registration replaces the first channel, so the single status push below reaches
  // only the second, once.
  ASSERT_TRUE(update_ready(kBanner, updates, second).ok());

  set_update_status(updates, kPhaseError, std::nullopt, "x");
  EXPECT_TRUE(first->sent().empty());
  EXPECT_EQ(second->sent().size(), 1u);
}

TEST(UpdateReady, ARefusedCallerRegistersNothing) {
  Updates updates;
  auto channel = std::make_shared<RecordingChannel>();
  const auto answer =
      update_ready(FixedCallingView("wallet", "quill://localhost/updater.html"), updates, channel);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), kNotBanner);
  // A refused caller leaves state.channel empty, so a page that fails the guard receives no status
  // pushes.
  EXPECT_FALSE(updates.with_state([](const UpdateState& state) { return bool(state.channel); }));
}

}  // namespace
}  // namespace quill::updates
