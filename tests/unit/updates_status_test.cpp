/*
 * Tests the JSON form of UpdateStatus and set_update_status, which stores the new phase, progress
 * and message in the shared state and sends the serialized status over the state's channel when
 * one is attached. The stored status is updated even when there is no channel or the send fails.
 * The version is never changed by set_update_status and is carried into every push.
 */
#include <gtest/gtest.h>

#include "support/update_fakes.h"
#include "updates/updates.h"

namespace quill::updates {
namespace {

using testing::RecordingChannel;

// The output is compact with a fixed member order. A missing progress is written as null, while 0
// stays 0, and quotes and newlines in the message are escaped.
TEST(UpdateStatusJson, WritesTheCompactFourMemberForm) {
  const struct {
    UpdateStatus status;
    const char* json;
  } cases[] = {
      {{}, R"({"version":"","phase":"","progress":null,"message":""})"},
      {{"1.2.0", "downloading", 42, ""},
       R"({"version":"1.2.0","phase":"downloading","progress":42,"message":""})"},
      {{"1.2.0", "downloading", 0, ""},
       R"({"version":"1.2.0","phase":"downloading","progress":0,"message":""})"},
      {{"1.2.0", "error", std::nullopt, "say \"no\"\nthen go"},
       R"({"version":"1.2.0","phase":"error","progress":null,"message":"say \"no\"\nthen go"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(serialize_update_status(c.status), c.json);
}

// The first call has no channel, so it only stores. The channel then receives just the two later
// changes, each carrying the version set beforehand.
TEST(SetUpdateStatus, KeepsTheVersionAndPushesEachChangeInOrder) {
  Updates updates;
  updates.with_state([](UpdateState& state) { state.status.version = "1.2.0"; });
  set_update_status(updates, kPhaseDownloading, std::nullopt, "");  // no channel yet: only stored

  auto channel = std::make_shared<RecordingChannel>();
  updates.with_state([&](UpdateState& state) { state.channel = channel; });
  set_update_status(updates, kPhaseDownloading, 30, "");
  set_update_status(updates, kPhaseWaiting, std::nullopt, "Finish your wallet request to restart.");

  EXPECT_EQ(
      channel->sent(),
      (std::vector<std::string>{
          R"({"version":"1.2.0","phase":"downloading","progress":30,"message":""})",
          R"({"version":"1.2.0","phase":"waiting","progress":null,"message":"Finish your wallet request to restart."})"}));
}

TEST(SetUpdateStatus, StoresTheStatusWhenTheSendFails) {
  Updates updates;
  // The true argument makes this channel's sends fail.
  updates.with_state(
      [](UpdateState& state) { state.channel = std::make_shared<RecordingChannel>(true); });
  set_update_status(updates, kPhaseError, std::nullopt, "x");
  const auto status = updates.with_state([](const UpdateState& state) { return state.status; });
  // The version was never set, so it stays empty while phase and message take the new values.
  EXPECT_EQ(status, (UpdateStatus{"", "error", std::nullopt, "x"}));
}

}  // namespace
}  // namespace quill::updates
