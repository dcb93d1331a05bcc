#include <atomic>
#include <thread>
#include <vector>

#include "support/broker_fakes.h"

namespace quill::broker::testing {
namespace {

using json = nlohmann::ordered_json;

// The page answers every request it sees while cancellations race with the answers: every
// request ends, each with the page's answer or 4001, and nothing is left pending.
TEST_F(RelayFixture, RequestsAnswersAndCancellationsRaceSafely) {
  register_page();
  constexpr int kRequests = 200;
  std::atomic<bool> done{false};
  std::thread page([&] {
    auto wallet = wallet_caller();
    std::size_t seen = 0;
    while (!done) {
      auto messages = channel->messages();
      for (; seen < messages.size(); ++seen) {
        const auto& message = messages[seen];
        if (message["method"] == "cancel") continue;
        uint64_t id = message["id"];
        (void)wallet_result(wallet, broker, id, message["epoch"], message["params"], std::nullopt);
        (void)wallet_finished(wallet, broker, id);
      }
      std::this_thread::yield();
    }
  });
  std::thread canceller([&] {
    while (!done) {
      cancel_pending_requests(broker);
      std::this_thread::sleep_for(1ms);
    }
  });

  int answered = 0;
  int cancelled_count = 0;
  for (int batch = 0; batch < kRequests / 20; ++batch) {
    // Cancelled requests end before the page finishes their ids; let it catch up, or the next
    // batch would meet the in-flight limit.
    while (in_flight_count() != 0) std::this_thread::yield();
    std::vector<std::future<Reply>> futures;
    for (int i = 0; i < 20; ++i)
      futures.push_back(request("eth_call", json::array({batch * 20 + i})));
    for (int i = 0; i < 20; ++i) {
      auto reply = outcome(futures[i]);
      if (reply.ok()) {
        EXPECT_EQ(*reply, json::array({batch * 20 + i}));
        ++answered;
      } else {
        EXPECT_EQ(reply.error(), cancelled());
        ++cancelled_count;
      }
    }
  }
  done = true;
  page.join();
  canceller.join();
  EXPECT_EQ(answered + cancelled_count, kRequests);
  EXPECT_EQ(pending_count(), 0u);
  // Cancel messages only ever carry a larger epoch than the ones before.
  uint64_t last = 0;
  for (const auto& message : channel->messages()) {
    if (message["method"] != "cancel") continue;
    EXPECT_GT(message["epoch"].get<uint64_t>(), last);
    last = message["epoch"];
  }
}

}  // namespace
}  // namespace quill::broker::testing
