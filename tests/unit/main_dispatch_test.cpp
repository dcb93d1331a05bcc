/*
 * Drives dispatch_command end to end, with a fresh shell::App for each case and a Reply whose
 * callback fulfils a promise. It then compares the single answer's ok flag and JSON text. The
 * table varies the command, its args, whether the caller is the wallet page or the market page,
 * whether a Broker is managed, and the call's declared text_length. A missing managed state, an
 * argument error, a caller other than the local wallet, an unknown section and an over-long call
 * each come back as a refusal. A refusal is either a quoted string or a {"code","message"} object.
 */
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "broker/broker.h"
#include "broker/wallet_request.h"
#include "command/calling_view.h"
#include "main/dispatch_command.h"
#include "metrics/metrics.h"
#include "shell/app.h"
#include "shell/invocation.h"

namespace quill::commands {
namespace {

// Guards against a hang; never a measure of speed.
constexpr auto kHangGuard = std::chrono::seconds(20);

// Holds what the reply callback received. Both fields are compared as they are, so the JSON text
// must match byte for byte.
struct Answer {
  bool ok = false;
  std::string json_text;
};

// The frames answer every call exactly once, whichever path it took: a refusal of the frame as a
// string, a command's WalletError as {"code", "message"}, a success as its value.
TEST(DispatchCommand, AnswersEachOutcomeOfMainThreadAndTaskFrames) {
  // The same refusal is expected from wallet_finished and wallet_visit when the caller is the
  // market page.
  const std::string kNotLocal =
      R"({"code":-32602,"message":"Only the local wallet may use this command."})";
  struct Case {
    std::string command;
    nlohmann::ordered_json args;
    bool from_wallet;
    bool with_broker;
    Answer expected;
    // text_length is the declared size of the call. It stays zero except in the cases that test a
    // length limit.
    std::size_t text_length = 0;
  } cases[] = {
      {"wallet_finished",
       {{"id", 1}},
       true,
       false,
       {false, R"("state not managed for field `broker` on command `wallet_finished`")"}},
      {"wallet_finished",
       nlohmann::ordered_json::object(),
       true,
       true,
       {false,
        R"("invalid args `id` for command `wallet_finished`: command wallet_finished missing required key id")"}},
      {"wallet_finished", {{"id", 1}}, false, true, {false, kNotLocal}},
      {"wallet_finished", {{"id", 1}}, true, true, {true, "null"}},
      {"storage_get",
       nlohmann::ordered_json::object(),
       true,
       true,
       {false,
        R"("invalid args `key` for command `storage_get`: command storage_get missing required key key")"}},
      // The storage commands find their lock through the broker; without it they refuse.
      {"storage_get",
       {{"key", "quillmarket.wallet.v1"}},
       true,
       false,
       {false, R"("state not managed for field `storage_lock` on command `storage_get`")"}},
      {"storage_set",
       {{"key", "quillmarket.wallet.v1"}, {"value", "x"}},
       true,
       false,
       {false, R"("state not managed for field `storage_lock` on command `storage_set`")"}},
      {"storage_delete",
       {{"key", "quillmarket.wallet.v1"}},
       true,
       false,
       {false, R"("state not managed for field `storage_lock` on command `storage_delete`")"}},
      {"wallet_visit",
       {{"section", "nowhere"}},
       true,
       true,
       {false, R"({"code":-32602,"message":"Unknown profile section."})"}},
      {"wallet_visit", {{"section", "nowhere"}}, false, true, {false, kNotLocal}},
      // A call longer than its command admits is refused before its arguments are looked at.
      {"wallet_request",
       {{"method", "eth_chainId"}, {"params", nlohmann::ordered_json::array()}},
       false,
       true,
       {false, R"({"code":4001,"message":"Wallet request cancelled."})"},
       broker::kLongestRequestCall},
      {"wallet_request",
       nlohmann::ordered_json::object(),
       false,
       true,
       {false, R"({"code":-32602,"message":"Request too large."})"},
       broker::kLongestRequestCall + 1},
      {"desktop_metrics",
       nlohmann::ordered_json::object(),
       false,
       false,
       {false, R"("Invalid metric")"},
       metrics::kLongestSampleCall + 1},
      {"wallet_finished", {{"id", 1}}, true, true, {true, "null"}, 20'000'000},
  };
  for (const auto& c : cases) {
    shell::App app;
    // Without this line the app manages no Broker, which is what the "state not managed" cases
    // depend on.
    if (c.with_broker) app.manage(std::make_shared<broker::Broker>());
    // The promise catches the one reply. A second set_value would throw, so answering a call twice
    // would surface as a failure.
    std::promise<Answer> answered;
    auto answer = answered.get_future();
    shell::Invocation call;
    call.command = c.command;
    // The last case declares 20,000,000 for wallet_finished and still succeeds. Up to that size,
    // that command is not length-limited the way wallet_request and desktop_metrics are.
    call.text_length = c.text_length;
    call.args = c.args;
    // The caller's label and URL decide whether a case counts as coming from the local wallet.
    call.caller =
        c.from_wallet
            ? std::make_shared<FixedCallingView>("wallet", "quill://localhost/wallet.html")
            : std::make_shared<FixedCallingView>("market", "https://market.invalid/market");
    call.reply = std::make_shared<shell::Reply>([&answered](bool ok, std::string json_text) {
      answered.set_value({ok, std::move(json_text)});
    });
    // The return value only says the call was taken. The outcome arrives through the reply, so the
    // test waits on the future, bounded by kHangGuard.
    ASSERT_TRUE(dispatch_command(app, std::move(call))) << c.command;
    ASSERT_EQ(answer.wait_for(kHangGuard), std::future_status::ready) << c.command;
    const Answer got = answer.get();
    EXPECT_EQ(got.ok, c.expected.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(got.json_text, c.expected.json_text) << c.command << " " << c.args.dump();
  }
}

}  // namespace
}  // namespace quill::commands
