/*
 * Checks read_update_feed against a running version of 0.1.2. It covers which download URL the
 * function picks from a feed, when a readable feed yields no update, and which feeds it refuses
 * outright.
 */
#include <gtest/gtest.h>

#include "updater/feed.h"

namespace quill::updater {
namespace {

constexpr const char* kRunning = "0.1.2";

// In the first feed both entries are complete, and the deb one wins. In the second the deb entry
// has no signature, so the plain linux-x86_64 entry is taken. The third feed has no platforms map,
// so its top-level url is used.
TEST(UpdateFeed, PicksTheDebianEntryThenThePlainLinuxOne) {
  const struct {
    const char* feed;
    const char* url;
  } cases[] = {
      {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u2","signature":"s2"},
          "linux-x86_64-deb":{"url":"u1","signature":"s1"}}})",
       "u1"},
      {R"({"version":"0.2.0","platforms":{"linux-x86_64-deb":{"url":"u1"},
          "linux-x86_64":{"url":"u2","signature":"s2"}}})",
       "u2"},
      {R"({"version":"0.2.0","notes":"n","pub_date":"2026-01-01T00:00:00Z","url":"u3","signature":"s3"})",
       "u3"},
  };
  for (const auto& c : cases) {
    const auto update = read_update_feed(c.feed, kRunning);
    ASSERT_TRUE(update.ok()) << c.feed;
    // ok() only says the feed was usable; the inner value is empty when nothing newer is offered,
    // so it is checked before being dereferenced.
    ASSERT_TRUE(*update);
    EXPECT_EQ((*update)->version, "0.2.0");
    EXPECT_EQ((*update)->download_url, c.url);
  }
}

TEST(UpdateFeed, TheRunningVersionOrAnOlderOneIsNoUpdate) {
  // All four parse but none is newer: 0.1.2-rc.1 is a pre-release and ranks below 0.1.2, and
  // 0.1.2+build differs only in build metadata, which takes no part in precedence.
  for (const char* version : {"0.1.2", "0.1.1", "0.1.2-rc.1", "0.1.2+build"}) {
    const std::string feed =
        std::string(R"({"version":")") + version + R"(","url":"u","signature":"s"})";
    const auto update = read_update_feed(feed, kRunning);
    ASSERT_TRUE(update.ok()) << version;
    EXPECT_FALSE(*update) << version;
  }
}

TEST(UpdateFeed, FailsWithoutAUsableEntry) {
  // Each of these fails rather than reading as no update. The cases are a non-object, a missing,
  // non-string or v-prefixed version, a missing signature, only a foreign platform, a non-string
  // signature, platforms given as an array, and text after the object.
  for (const char* feed : {
           R"([])",
           R"({"url":"u","signature":"s"})",
           R"({"version":"v0.2.0","url":"u","signature":"s"})",
           R"({"version":2,"url":"u","signature":"s"})",
           R"({"version":"0.2.0","url":"u"})",
           R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
           R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u","signature":1}}})",
           R"({"version":"0.2.0","platforms":[],"url":"u","signature":"s"})",
           R"({"version":"0.2.0","url":"u","signature":"s"} x)",
       })
    EXPECT_FALSE(read_update_feed(feed, kRunning).ok()) << feed;
}

}  // namespace
}  // namespace quill::updater
