/*
 * Checks the readers that pull one named value out of a shell::Invocation's JSON args and return
 * either the value or an error string. Every refusal is expected to begin "invalid args `<key>`
 * for command `<command>`: ", followed by the reader's own reason. The cases cover missing and
 * extra keys, null against absent, the range of unsigned ids, the two wire forms of a wallet error
 * and channel strings. They also cover keys listed in unreadable_args, which each reader refuses
 * with the recorded reason even when args holds a readable value.
 */
#include <gtest/gtest.h>

#include "main/command_args.h"

namespace quill::commands {
namespace {

// Builds the smallest invocation the readers need. open_channel builds a channel from the
// requested id, so a test can read back the id that channel_arg parsed without any live view
// behind it.
shell::Invocation call(const char* command, nlohmann::json args) {
  shell::Invocation invocation;
  invocation.command = command;
  invocation.args = std::move(args);
  invocation.open_channel = [](uint64_t id) {
    return std::make_shared<shell::Channel>(nullptr, id, 0);
  };
  return invocation;
}

TEST(CommandArgs, MissingKeysNameTheCommandAndTheKey) {
  // The expected text names the key twice: once in the shared prefix and once in the reader's own
  // "missing required key" reason.
  auto refused = text_arg(call("storage_get", {{"other", "x"}}), "key");
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "invalid args `key` for command `storage_get`: command storage_get missing required key key");
  auto params = json_arg(call("wallet_request", {{"method", "eth_call"}}), "params");
  ASSERT_FALSE(params);
  EXPECT_EQ(params.error(),
            "invalid args `params` for command `wallet_request`: command wallet_request "
            "missing required key params");
}

TEST(CommandArgs, ExtraKeysAreIgnoredAndNullIsAValueForAnyJson) {
  auto key = text_arg(call("storage_get", {{"key", "k"}, {"extra", 1}}), "key");
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, "k");
  // json_arg takes an explicit null as a present value. Only an absent key is refused, as the
  // previous test shows.
  auto params = json_arg(call("wallet_request", {{"params", nullptr}}), "params");
  ASSERT_TRUE(params);
  EXPECT_TRUE(params->is_null());
}

TEST(CommandArgs, UnsignedIdsRefuseNegativeFractionalAndOutOfRange) {
  struct Case {
    const char* id;  // as the page's JSON text carries it
    bool accepted;
  };
  // Each id is spliced into raw JSON text, so the parser decides its type. 18446744073709551615 is
  // the largest u64, and one more overflows it. 1.0 and 1e3 parse as floating point and are
  // refused even though their values are whole, and a quoted "1" is a string.
  const std::vector<Case> cases = {
      {"0", true},
      {"18446744073709551615", true},
      {"18446744073709551616", false},
      {"-1", false},
      {"1.5", false},
      {"1.0", false},
      {"1e3", false},
      {"\"1\"", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    auto args = nlohmann::json::parse(std::string("{\"id\":") + c.id + "}");
    auto id = u64_arg(call("wallet_finished", args), "id");
    EXPECT_EQ(id.ok(), c.accepted) << c.id;
    // Only the shared prefix is fixed here, because the reason after it differs from case to case.
    if (!id) {
      EXPECT_TRUE(id.error().starts_with("invalid args `id` for command `wallet_finished`: "))
          << id.error();
    }
  }
}

TEST(CommandArgs, OptionalValuesTreatAbsentAndNullAlike) {
  // An empty object and an explicit null must both read as an accepted, empty optional. Only a
  // wrong type, like the number 5 below, is refused.
  for (const auto& args : {nlohmann::json::object(), nlohmann::json{{"address", nullptr}}}) {
    auto address = optional_text_arg(call("wallet_session", args), "address");
    ASSERT_TRUE(address);
    EXPECT_FALSE(address->has_value());
  }
  EXPECT_FALSE(optional_text_arg(call("wallet_session", {{"address", 5}}), "address"));
  auto result = optional_json_arg(call("wallet_result", {{"result", {1, 2}}}), "result");
  ASSERT_TRUE(result);
  // The first dereference opens the Result and the second opens the optional inside it.
  EXPECT_EQ(**result, nlohmann::json({1, 2}));
}

TEST(CommandArgs, WalletErrorsReadBothFormsAndRefuseTheRest) {
  struct Case {
    nlohmann::json failure;
    std::optional<WalletError> read;  // nullopt with refused = no error given
    bool refused;
  };
  // The object form accepts extra keys and any key order, while the array form must be exactly
  // [code, message]. A code must be an integer within the 32-bit signed range, so 2147483647 and
  // -2147483648 are read, but one past either end, 4001.0 or "4001" is refused. A null failure
  // reads as no error.
  const std::vector<Case> cases = {
      {nullptr, std::nullopt, false},
      {{{"message", "x"}, {"code", 4001}, {"extra", true}}, WalletError{4001, "x"}, false},
      {{4001, "x"}, WalletError{4001, "x"}, false},
      {nlohmann::json::parse(R"({"code":2147483647,"message":"m"})"), WalletError{2147483647, "m"},
       false},
      {{{"code", -2147483648ll}, {"message", "m"}}, WalletError{-2147483647 - 1, "m"}, false},
      {{4001}, std::nullopt, true},
      {{4001, "x", 1}, std::nullopt, true},
      {{{"code", 2147483648ll}, {"message", "m"}}, std::nullopt, true},
      {{{"code", -2147483649ll}, {"message", "m"}}, std::nullopt, true},
      {{{"code", 4001.0}, {"message", "m"}}, std::nullopt, true},
      {{{"code", "4001"}, {"message", "m"}}, std::nullopt, true},
      {{{"code", 4001}, {"message", 5}}, std::nullopt, true},
      {{{"code", 4001}}, std::nullopt, true},
      {{{"message", "x"}}, std::nullopt, true},
      {"failed", std::nullopt, true},
      {true, std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto read = wallet_error_arg(call("wallet_result", {{"failure", c.failure}}), "failure");
    ASSERT_EQ(!read.ok(), c.refused) << c.failure.dump();
    if (read) {
      EXPECT_EQ(*read, c.read) << c.failure.dump();
    } else {
      EXPECT_TRUE(read.error().starts_with("invalid args `failure` for command `wallet_result`: "));
    }
  }
  // An absent failure key is treated like null: accepted, with no error given.
  auto absent = wallet_error_arg(call("wallet_result", nlohmann::json::object()), "failure");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
}

TEST(CommandArgs, ChannelsAreThePrefixAndANumber) {
  auto channel = channel_arg(call("wallet_ready", {{"channel", "__CHANNEL__:7"}}), "channel");
  ASSERT_TRUE(channel);
  EXPECT_EQ((*channel)->id(), 7u);
  for (const nlohmann::json& bad :
       {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:7x"),
        nlohmann::json("__CHANNEL__:-1"), nlohmann::json("7"), nlohmann::json(7),
        nlohmann::json::object()}) {
    auto refused = channel_arg(call("wallet_ready", {{"channel", bad}}), "channel");
    ASSERT_FALSE(refused) << bad.dump();
    EXPECT_TRUE(refused.error().starts_with("invalid args `channel` for command `wallet_ready`: "));
    EXPECT_NE(refused.error().find("__CHANNEL__:"), std::string::npos);
  }
}

TEST(CommandArgs, AnArgumentWithARepeatedKeyIsRefusedByEveryReader) {
  auto invocation = call("wallet_result", {{"failure", nullptr}, {"id", 1}});
  // unreadable_args maps a key to a reason. Each reader must return that reason for its key,
  // whatever value args holds there.
  invocation.unreadable_args = {{"failure", "duplicate field `code`"},
                                {"id", "duplicate field `x`"}};
  const std::string reason =
      "invalid args `failure` for command `wallet_result`: duplicate field "
      "`code`";
  EXPECT_EQ(wallet_error_arg(invocation, "failure").error(), reason);
  EXPECT_EQ(optional_json_arg(invocation, "failure").error(), reason);
  EXPECT_EQ(optional_text_arg(invocation, "failure").error(), reason);
  EXPECT_EQ(json_arg(invocation, "failure").error(), reason);
  EXPECT_EQ(u64_arg(invocation, "id").error(),
            "invalid args `id` for command `wallet_result`: duplicate field `x`");
}

// The comparison is on dumped text, so key order is part of the contract: code is written before
// message.
TEST(WalletErrorJson, WritesCodeThenMessage) {
  EXPECT_EQ(serialize_wallet_error(wallet_cancelled_error()).dump(),
            R"({"code":4001,"message":"Wallet request cancelled."})");
  EXPECT_EQ(serialize_wallet_error(invalid_params_error("Request too large.")).dump(),
            R"({"code":-32602,"message":"Request too large."})");
}

}  // namespace
}  // namespace quill::commands
