/*
 * Drives the wallet relay through RelayFixture: a market-page request is answered locally,
 * refused, or sent as a compact message to the wallet page's channel, where wallet_result answers
 * it by id and epoch and wallet_finished frees its id. The tests pin the refusal texts, the size
 * limits, the 32-place cap that counts both pending requests and ids not yet finished, epoch-based
 * cancellation, the time-out chosen per method, and the wallet view's creation, loading and
 * registration. Ids start at 1, and requests refused for lack of room still use one.
 */
#include <string>
#include <vector>

#include "support/broker_fakes.h"

namespace quill::broker::testing {
namespace {

using json = nlohmann::ordered_json;

// A 0x address of 40 hex digits, the second personal_sign parameter that admits the larger signing
// limit.
const std::string kAddress = "0x" + std::string(40, 'a');

struct LocalCase {
  const char* method;
  json answer;
};

// These four are answered without any wallet view; 0x1237 and 4663 are the same number in hex and
// decimal.
TEST_F(RelayFixture, LocalAnswersNeedNoWalletView) {
  for (const auto& c : std::vector<LocalCase>{{"eth_chainId", "0x1237"},
                                              {"net_version", "4663"},
                                              {"quill_haptic", nullptr},
                                              {"quill_navigate", nullptr}}) {
    auto future = request(c.method, json::array());
    auto reply = outcome(future);
    ASSERT_TRUE(reply.ok()) << c.method;
    EXPECT_EQ(*reply, c.answer) << c.method;
  }
  EXPECT_EQ(host.state().adds, 0);
}

struct RefusalCase {
  std::string name;
  std::string method;
  json params;
  WalletError error;
};

// Each case must fail before anything happens: the epoch stays 0 and no wallet view is added.
TEST_F(RelayFixture, RefusalsLeaveTheBrokerAsItWas) {
  auto invalid = [](const char* text) { return invalid_params_error(text); };
  // ["…"] is the string's length plus four bytes.
  auto sized = [](std::size_t bytes) { return json::array({std::string(bytes - 4, 'x')}); };
  // The cases show that params must be an array and method names match exactly; personal_sign gets
  // a larger limit only as two params, hex first and a lower-case 0x address second, so three
  // params, swapped order or a 0X prefix fall back to the 96,000-byte limit.
  std::vector<RefusalCase> cases = {
      {"null params", "eth_chainId", nullptr, invalid("Invalid wallet parameters.")},
      {"object params", "eth_call", json::object(), invalid("Invalid wallet parameters.")},
      {"string params", "eth_call", "x", invalid("Invalid wallet parameters.")},
      {"unlisted method", "eth_sign", json::array(), invalid("Unsupported wallet method.")},
      {"other letter case", "ETH_CHAINID", json::array(), invalid("Unsupported wallet method.")},
      {"above the limit", "eth_chainId", sized(96'001), invalid("Request too large.")},
      {"above the signing limit", "personal_sign", sized(1'051'649), invalid("Request too large.")},
      {"large sign, three params", "personal_sign",
       json::array({"0x" + std::string(96'000, 'a'), kAddress, 1}), invalid("Request too large.")},
      {"large sign, swapped", "personal_sign",
       json::array({kAddress, "0x" + std::string(96'000, 'a')}), invalid("Request too large.")},
      {"large sign, 0X address", "personal_sign",
       json::array({"0x" + std::string(96'000, 'a'), "0X" + std::string(40, 'a')}),
       invalid("Request too large.")},
      {"not UTF-8", "eth_call", json::array({std::string("\xff")}), invalid("Invalid parameters.")},
  };
  for (const auto& c : cases) {
    auto future = request(c.method, c.params);
    auto reply = outcome(future);
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_EQ(reply.error(), c.error) << c.name;
  }
  // Epoch 0 shows that no refusal cancelled anything.
  EXPECT_EQ(broker.epoch.load(), 0u);
  EXPECT_EQ(host.state().adds, 0);
}

TEST_F(RelayFixture, SizeLimitsAreMeasuredOnCompactJson) {
  // 95,996 x's plus four bytes make exactly 96,000 compact bytes, which is still accepted.
  auto exact = request("eth_chainId", json::array({std::string(96'000 - 4, 'x')}));
  EXPECT_EQ(*outcome(exact), "0x1237");
  register_page();
  // The largest hex payload there is, with an address: forwarded.
  json params = json::array({"0x" + std::string(1'050'624, 'b'), kAddress});
  auto large = request("personal_sign", params);
  ASSERT_TRUE(channel->wait_for(1));
  EXPECT_EQ(channel->messages()[0]["params"], params);
}

// A caller with the wrong label, the market on another path, or an unreadable URL all end
// cancelled before the method is looked at.
TEST_F(RelayFixture, CallerMustBeTheMarketPageOnAnAllowedUrl) {
  std::string market_host(deployment::kMarketHost);
  for (auto caller : {FixedCallingView("wallet", "https://" + market_host + "/market"),
                      FixedCallingView("market", "https://" + market_host + "/settings"),
                      FixedCallingView("market", std::nullopt)}) {
    auto future = request_from(caller, "eth_chainId", json::array());
    EXPECT_EQ(outcome(future).error(), cancelled());
  }
}

// Setting the flag under the lock makes every listed method fail with the restart text, while an
// unlisted one still gets the unsupported text, so the method check runs first.
TEST_F(RelayFixture, RestartRefusesEveryAllowedMethodAfterTheMethodCheck) {
  {
    std::lock_guard lock(broker.inner_mutex);
    broker.inner.restarting = true;
  }
  auto allowed = request("eth_chainId", json::array());
  EXPECT_EQ(outcome(allowed).error(),
            invalid_params_error("quillmarket is restarting to finish an update."));
  auto unknown = request("eth_sign", json::array());
  EXPECT_EQ(outcome(unknown).error(), invalid_params_error("Unsupported wallet method."));
}

TEST_F(RelayFixture, ForwardedRequestReturnsThePageAnswerUnchanged) {
  register_page();
  auto first = request("eth_call", json::array({{{"to", "0x01"}}, "latest"}));
  ASSERT_TRUE(channel->wait_for(1));
  // The first forwarded request has id 1 under epoch 0.
  EXPECT_EQ(channel->texts()[0],
            R"({"id":1,"epoch":0,"method":"eth_call","params":[{"to":"0x01"},"latest"]})");
  json answer = {{"deep", json::array({1, "x", nullptr})}};
  auto wallet = wallet_caller();
  ASSERT_TRUE(wallet_result(wallet, broker, 1, 0, answer, std::nullopt).ok());
  EXPECT_EQ(*outcome(first), answer);

  auto second = request("eth_accounts", json::array());
  ASSERT_TRUE(channel->wait_for(2));
  EXPECT_EQ(channel->messages()[1]["id"], 2);
  // A failure given together with a result wins.
  ASSERT_TRUE(wallet_result(wallet, broker, 2, 0, json(1),
                            WalletError{4100, "Log in to your wallet first."})
                  .ok());
  EXPECT_EQ(outcome(second).error(), (WalletError{4100, "Log in to your wallet first."}));

  auto third = request("eth_blockNumber", json::array());
  ASSERT_TRUE(channel->wait_for(3));
  // Neither a result nor an error gives a null reply.
  ASSERT_TRUE(wallet_result(wallet, broker, 3, 0, std::nullopt, std::nullopt).ok());
  EXPECT_EQ(*outcome(third), json());
  // The ids stay in flight until the page reports them finished.
  EXPECT_EQ(in_flight_count(), 3u);
  // Finishing an id that was never sent, 99, is still accepted and changes nothing.
  for (uint64_t id : {1, 2, 3, 99}) ASSERT_TRUE(wallet_finished(wallet, broker, id).ok());
  EXPECT_EQ(in_flight_count(), 0u);
}

TEST_F(RelayFixture, StaleAndUnknownAnswersChangeNothing) {
  register_page();
  auto wallet = wallet_caller();
  // An answer for an id that was never sent is accepted and ignored.
  ASSERT_TRUE(wallet_result(wallet, broker, 42, 0, json(1), std::nullopt).ok());

  auto request_one = request("eth_call", json::array());
  ASSERT_TRUE(channel->wait_for(1));
  // Finished before its answer: the answer still completes the request.
  ASSERT_TRUE(wallet_finished(wallet, broker, 1).ok());
  // An answer under another epoch ends the request with 4001.
  ASSERT_TRUE(wallet_result(wallet, broker, 1, 5, json("late"), std::nullopt).ok());
  // Finishing the id first did not end the request; only the answer under the wrong epoch did.
  EXPECT_EQ(outcome(request_one).error(), cancelled());
  // A second answer to an id that has already ended is accepted and dropped.
  ASSERT_TRUE(wallet_result(wallet, broker, 1, 0, json("again"), std::nullopt).ok());
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_EQ(in_flight_count(), 0u);
}

TEST_F(RelayFixture, CancellationDrainsPendingAndKeepsIdsInFlight) {
  // A cancellation with nothing pending still raises the epoch, from 0 to 1, and sends nothing
  // while no page is registered.
  cancel_pending_requests(broker);
  EXPECT_EQ(broker.epoch.load(), 1u);
  register_page();
  std::vector<std::future<Reply>> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(request("eth_call", json::array()));
  ASSERT_TRUE(wait_for_pending(3));
  // Each call raises the epoch again, to 2 and then 3, and sends its own cancel message, so five
  // texts follow the three requests.
  cancel_pending_requests(broker);
  cancel_pending_requests(broker);
  for (auto& future : waiting) EXPECT_EQ(outcome(future).error(), cancelled());
  EXPECT_EQ(pending_count(), 0u);
  // Cancelled ids stay in flight until the page reports them finished.
  EXPECT_EQ(in_flight_count(), 3u);
  auto texts = channel->texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[3], R"({"id":0,"epoch":2,"method":"cancel","params":[]})");
  EXPECT_EQ(texts[4], R"({"id":0,"epoch":3,"method":"cancel","params":[]})");
  // The three requests went out under epoch 1, the one raised before registration.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(channel->messages()[i]["epoch"], 1);
}

TEST_F(RelayFixture, NavigateCancelsAndDisconnectIsForwardedUnderTheNewEpoch) {
  register_page();
  auto held = request("eth_call", json::array());
  ASSERT_TRUE(wait_for_pending(1));
  auto navigate = request("quill_navigate", json::array());
  // quill_navigate is answered with null locally and cancels what is pending.
  EXPECT_EQ(*outcome(navigate), json());
  EXPECT_EQ(outcome(held).error(), cancelled());

  auto other = request("eth_call", json::array());
  ASSERT_TRUE(wait_for_pending(1));
  auto disconnect = request("quill_disconnect", json::array());
  EXPECT_EQ(outcome(other).error(), cancelled());
  // Request, cancel, request, cancel, then the disconnect itself.
  ASSERT_TRUE(channel->wait_for(5));
  // The five messages are request (epoch 0), cancel (1), request (1), cancel (2), and then the
  // disconnect sent under epoch 2.
  auto sent = channel->messages()[4];
  EXPECT_EQ(sent["method"], "quill_disconnect");
  EXPECT_EQ(sent["epoch"], 2);
}

struct TimeoutCase {
  const char* method;
  RelayTimeouts timeouts;
};

// A plain call ends with the second RelayTimeouts field and the account-opening methods with the
// third; the page hears nothing of the time-out.
TEST_F(RelayFixture, UnansweredRequestsEndWithTheirOwnTimeOut) {
  register_page();
  std::vector<TimeoutCase> cases = {
      {"eth_call", {kNever, 20ms, kNever}},
      {"eth_requestAccounts", {kNever, kNever, 20ms}},
      {"quill_openWallet", {kNever, kNever, 20ms}},
  };
  // The three requests take ids 1, 2 and 3 in turn; each late answer under epoch 0 is accepted but
  // reaches no one.
  uint64_t id = 0;
  for (const auto& c : cases) {
    auto future = request(c.method, json::array(), c.timeouts);
    EXPECT_EQ(outcome(future).error(), cancelled()) << c.method;
    ++id;
    // The page is not told; a late answer is dropped.
    auto wallet = wallet_caller();
    ASSERT_TRUE(wallet_result(wallet, broker, id, 0, json(1), std::nullopt).ok());
  }
  EXPECT_EQ(pending_count(), 0u);
  // Timed-out ids stay in flight, one per case.
  EXPECT_EQ(in_flight_count(), cases.size());
  EXPECT_EQ(channel->messages().size(), cases.size());
}

TEST_F(RelayFixture, AtMost32RequestsPendingOrInFlight) {
  register_page();
  std::vector<std::future<Reply>> held;
  for (int i = 0; i < 32; ++i) held.push_back(request("eth_call", json::array()));
  ASSERT_TRUE(wait_for_pending(32));
  auto refused = request("eth_call", json::array());
  // The 33rd request takes id 33 and is refused because all 32 places are pending.
  EXPECT_EQ(outcome(refused).error(), invalid_params_error("Too many wallet requests."));

  // Answered but never finished: the ids still count.
  auto wallet = wallet_caller();
  // Answering ids 1 to 32 ends the requests but keeps the ids in flight, so id 34 is refused too.
  for (uint64_t id = 1; id <= 32; ++id)
    ASSERT_TRUE(wallet_result(wallet, broker, id, 0, json(1), std::nullopt).ok());
  for (auto& future : held) EXPECT_TRUE(outcome(future).ok());
  auto still_refused = request("eth_call", json::array());
  EXPECT_EQ(outcome(still_refused).error(), invalid_params_error("Too many wallet requests."));

  // Finishing id 7 frees one place, and the next request, id 35, becomes the 33rd message sent.
  ASSERT_TRUE(wallet_finished(wallet, broker, 7).ok());
  auto accepted = request("eth_call", json::array());
  ASSERT_TRUE(channel->wait_for(33));
  // The two refused requests took ids 33 and 34.
  EXPECT_EQ(channel->messages()[32]["id"], 35);
}

// A channel whose send fails ends the request cancelled and gives back its pending and in-flight
// places.
TEST_F(RelayFixture, FailedSendUndoesTheRequest) {
  register_page();
  channel->set_failing(true);
  auto future = request("eth_call", json::array());
  EXPECT_EQ(outcome(future).error(), cancelled());
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_EQ(in_flight_count(), 0u);
}

TEST_F(RelayFixture, PageThatLoadedAndNeverRegistersEndsTheWait) {
  // The first field, 20ms, is how long a page that has finished loading gets to register.
  RelayTimeouts quick{20ms, kNever, kNever, kNever};
  auto first = request("eth_call", json::array(), quick);
  ASSERT_TRUE(host.wait_for_adds(1));
  host.finish_wallet_load();
  // The load finished without registration, so after 20ms the request fails with the load text.
  EXPECT_EQ(outcome(first).error(), invalid_params_error("Wallet could not load. Reopen the app."));
  auto second = request("eth_call", json::array(), quick);
  EXPECT_EQ(outcome(second).error(),
            invalid_params_error("Wallet could not load. Reopen the app."));
  // The second request fails the same way without a new view, and the loading flag stays set.
  EXPECT_EQ(host.state().adds, 1);
  std::lock_guard lock(broker.inner_mutex);
  EXPECT_TRUE(broker.inner.loading);
}

TEST_F(RelayFixture, PageWhoseLoadNeverEndsEndsTheWait) {
  // The fourth field bounds the load itself; a load that never finishes ends the wait after 20ms.
  auto waiting = request("eth_call", json::array(), {kNever, kNever, kNever, 20ms});
  EXPECT_EQ(outcome(waiting).error(),
            invalid_params_error("Wallet could not load. Reopen the app."));
}

TEST_F(RelayFixture, PageStillLoadingIsWaitedForPastItsRegistrationBound) {
  // No time at all to register once loaded: only a page still loading can be waited for.
  auto waiting = request("eth_call", json::array(), {0ms, kNever, kNever, kNever});
  ASSERT_TRUE(host.wait_for_adds(1));
  register_page();
  ASSERT_TRUE(channel->wait_for(1));
  EXPECT_EQ(channel->messages()[0]["method"], "eth_call");
}

// Two requests waiting on one load share a single view, and one registration sends both and clears
// the loading flag.
TEST_F(RelayFixture, RegistrationWakesEveryWaitingRequest) {
  auto first = request("eth_call", json::array());
  auto second = request("eth_accounts", json::array());
  ASSERT_TRUE(host.wait_for_adds(1));
  {
    std::lock_guard lock(broker.inner_mutex);
    EXPECT_TRUE(broker.inner.loading);
  }
  register_page();
  ASSERT_TRUE(channel->wait_for(2));
  EXPECT_EQ(host.state().adds, 1);
  std::lock_guard lock(broker.inner_mutex);
  EXPECT_FALSE(broker.inner.loading);
}

TEST_F(RelayFixture, CancellationBeforeAcceptanceEndsTheWaitingRequest) {
  auto waiting = request("eth_call", json::array());
  ASSERT_TRUE(host.wait_for_adds(1));
  // A cancellation while the request waits for the page ends it, so the later registration has
  // nothing to send.
  cancel_pending_requests(broker);
  register_page();
  EXPECT_EQ(outcome(waiting).error(), cancelled());
  EXPECT_EQ(channel->messages().size(), 0u);
}

TEST_F(RelayFixture, FailedCreationIsTriedAgain) {
  // A failed add refuses the request with its own text and leaves loading false, so the next
  // request tries to create the view again.
  host.update([](FakeHost::State& s) { s.add_succeeds = false; });
  auto refused = request("eth_call", json::array());
  EXPECT_EQ(outcome(refused).error(), invalid_params_error("Could not open the wallet popover."));
  {
    std::lock_guard lock(broker.inner_mutex);
    EXPECT_FALSE(broker.inner.loading);
  }
  host.update([](FakeHost::State& s) {
    s.add_succeeds = true;
    s.size = std::nullopt;
  });
  // With no market window size, the request ends cancelled; once a size exists, the second add
  // succeeds and the request is sent.
  auto no_window = request("eth_call", json::array());
  EXPECT_EQ(outcome(no_window).error(), cancelled());
  host.update([](FakeHost::State& s) { s.size = PhysicalSize{800, 600}; });
  auto created = request("eth_call", json::array());
  ASSERT_TRUE(host.wait_for_adds(2));
  register_page();
  ASSERT_TRUE(channel->wait_for(1));
}

// Each wallet-only command from the market view is refused with the same text; a wallet caller
// with an unreadable URL ends cancelled, and none of them raise the epoch or register a channel.
TEST_F(RelayFixture, AnswersOnlyFromTheLocalWalletPage) {
  auto market = market_caller();
  auto refusal = invalid_params_error("Only the local wallet may use this command.");
  EXPECT_EQ(wallet_ready(market, broker, channel).error(), refusal);
  EXPECT_EQ(wallet_result(market, broker, 1, 0, json(1), std::nullopt).error(), refusal);
  EXPECT_EQ(wallet_finished(market, broker, 1).error(), refusal);
  EXPECT_EQ(wallet_cancel(market, broker).error(), refusal);
  FixedCallingView unreadable("wallet", std::nullopt);
  EXPECT_EQ(wallet_cancel(unreadable, broker).error(), cancelled());
  EXPECT_EQ(broker.epoch.load(), 0u);
  std::lock_guard lock(broker.inner_mutex);
  EXPECT_EQ(broker.inner.channel, nullptr);
}

TEST_F(RelayFixture, WalletCancelVoidsPendingRequests) {
  register_page();
  auto held = request("eth_call", json::array());
  ASSERT_TRUE(wait_for_pending(1));
  auto wallet = wallet_caller();
  // A cancel from the wallet page ends the pending request and sends a cancel message under epoch
  // 1.
  ASSERT_TRUE(wallet_cancel(wallet, broker).ok());
  EXPECT_EQ(outcome(held).error(), cancelled());
  EXPECT_EQ(channel->texts().back(), R"({"id":0,"epoch":1,"method":"cancel","params":[]})");
}

}  // namespace
}  // namespace quill::broker::testing
