/*
 * Tests the page call readers. read_page_call parses a whole call strictly into command, id and
 * args; it refuses non-objects, a missing or non-string command, bad JSON, lone surrogates,
 * repeated top-level keys and nesting past json::kMaxJsonDepth, keeps member order, and turns a
 * key repeated inside one argument into an unreadable_args entry instead of refusing.
 * read_page_call_head reads id and command from the start of a call that may be cut off; they must
 * come before any other key, and the id must not nest.
 */
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "json/strict_parse.h"
#include "shell/page_call.h"

namespace quill::shell {
namespace {

// Gives depth opening brackets then as many closing ones: depth 3 yields [[[]]].
std::string deep_array(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

struct CallCase {
  const char* name;
  std::string text;
  bool readable;
};

// Names each case in test output by name, since its text can run to 400,000 characters.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class ReadPageCall : public testing::TestWithParam<CallCase> {};

TEST_P(ReadPageCall, ReadsOrRefusesTheCall) {
  auto call = read_page_call(GetParam().text);
  // The text is cut to 200 characters in failure output for the same reason.
  EXPECT_EQ(call.ok(), GetParam().readable) << GetParam().text.substr(0, 200);
}

// The call object and its args take two of the levels.
const std::size_t kParamsRoom = json::kMaxJsonDepth - 2;

// The limit cases differ by one bracket, pinning the bound exactly: the call object and args take
// two levels, so params of kMaxJsonDepth - 2 levels reach kMaxJsonDepth in all. The 200,000-deep
// cases check that deep nesting is refused in the id and in an argument.
INSTANTIATE_TEST_SUITE_P(
    Calls, ReadPageCall,
    testing::Values(CallCase{"plain", R"({"id":1,"command":"c","args":{"a":1}})", true},
                    CallCase{"without id and args", R"({"command":"c"})", true},
                    CallCase{"not an object", R"(["c"])", false},
                    CallCase{"no command", R"({"id":1,"args":{}})", false},
                    CallCase{"command not a string", R"({"id":1,"command":7})", false},
                    CallCase{"not JSON", R"({"id":1,"command":"c")", false},
                    CallCase{"lone surrogate", R"({"command":"c","args":{"s":"\ud800"}})", false},
                    CallCase{"repeated command", R"({"command":"c","command":"d"})", false},
                    CallCase{"repeated args", R"({"command":"c","args":{},"args":{}})", false},
                    CallCase{"repeat inside args given as an array",
                             R"({"command":"c","args":[{"k":1,"k":2}]})", false},
                    CallCase{"params at the limit",
                             R"({"command":"wallet_request","args":{"params":)" +
                                 deep_array(kParamsRoom) + "}}",
                             true},
                    CallCase{"params past the limit",
                             R"({"command":"wallet_request","args":{"params":)" +
                                 deep_array(kParamsRoom + 1) + "}}",
                             false},
                    CallCase{"id 200,000 deep",
                             R"({"id":)" + deep_array(200'000) + R"(,"command":"nope"})", false},
                    CallCase{"sample 200,000 deep",
                             R"({"command":"desktop_metrics","args":{"sample":)" +
                                 deep_array(200'000) + "}}",
                             false}));

TEST(ReadPageCall, KeepsTheMemberOrderOfIdAndArgs) {
  auto call = read_page_call(
      R"({"args":{"params":[{"to":"0x1","data":"0x"}],"method":"eth_call"},"command":"wallet_request","id":{"z":1,"a":2}})");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->command, "wallet_request");
  // dump() keeps source order here, showing id and args are not re-sorted.
  EXPECT_EQ(call->id.dump(), R"({"z":1,"a":2})");
  EXPECT_EQ(call->args.dump(), R"({"params":[{"to":"0x1","data":"0x"}],"method":"eth_call"})");
  EXPECT_TRUE(call->unreadable_args.empty());
}

TEST(ReadPageCall, MissingIdAndArgsReadAsNullAndNoArguments) {
  auto call = read_page_call(R"({"command":"wallet_cancel"})");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_TRUE(call->id.is_null());
  // A missing args reads as an empty object, not null.
  EXPECT_EQ(call->args, nlohmann::ordered_json::object());
}

TEST(ReadPageCall, AKeyRepeatedInsideAnArgumentMakesOnlyThatArgumentUnreadable) {
  auto call = read_page_call(
      R"({"id":3,"command":"desktop_metrics","args":{"sample":{"kind":"bogus","kind":"ready","frames":0},)"
      R"("other":{"x":[{"y":1,"y":2}]},"key":"a","key":"b","fine":{"kind":1}}})");
  ASSERT_TRUE(call.ok()) << call.error();
  const std::map<std::string, std::string> expected = {
      {"sample", "duplicate field `kind`"},
      {"other", "duplicate field `y`"},
      {"key", "duplicate field `key`"},
  };
  // Only the three arguments with repeats are listed, each with its repeated key; the call still
  // reads and fine keeps its value.
  EXPECT_EQ(call->unreadable_args, expected);
  EXPECT_EQ(call->args["fine"]["kind"], 1);
}

struct HeadCase {
  const char* name;
  std::string start;
  // The id's JSON and the command, or empty for a head that cannot be read.
  const char* id;
  const char* command;
};

void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class ReadPageCallHead : public testing::TestWithParam<HeadCase> {};

TEST_P(ReadPageCallHead, ReadsTheIdAndCommandOrRefuses) {
  auto head = read_page_call_head(GetParam().start);
  // An empty command marks a head expected to be refused.
  if (*GetParam().command == '\0') {
    EXPECT_FALSE(head.ok());
    return;
  }
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head->id.dump(), GetParam().id);
  EXPECT_EQ(head->command, GetParam().command);
}

// Starts of long calls: the arguments run past the end of what is read.
INSTANTIATE_TEST_SUITE_P(
    Starts, ReadPageCallHead,
    testing::Values(
        HeadCase{
            "as the page writes it",
            R"({"id":7,"command":"wallet_request","args":{"method":"personal_sign","params":["0x)",
            "7", "wallet_request"},
        HeadCase{"command first", R"({"command":"desktop_metrics","id":"s","args":{"sam)", "\"s\"",
                 "desktop_metrics"},
        HeadCase{"no id, arguments follow", R"({"command":"c","args":[[[[)", "null", "c"},
        HeadCase{"only a command", R"({"command":"c"})", "null", "c"},
        HeadCase{"an id that nests", R"({"id":[1],"command":"c","args":{)", "", ""},
        HeadCase{"arguments first", R"({"args":{"method":"x"},"command":"c","id":1})", "", ""},
        HeadCase{"a repeated id", R"({"id":1,"id":2,"command":"c","args":{)", "", ""},
        HeadCase{"a repeated command", R"({"command":"c","command":"d","id":1})", "", ""},
        HeadCase{"a command that is no string", R"({"id":1,"command":7,"args":{)", "", ""},
        HeadCase{"another key first", R"({"x":1,"id":1,"command":"c","args":{)", "", ""},
        HeadCase{"cut inside the command", R"({"id":1,"command":"wallet_re)", "", ""},
        HeadCase{"a lone surrogate in the command", R"({"id":1,"command":"\ud800","args":)", "",
                 ""},
        HeadCase{"not an object", R"(["wallet_request",1,)", "", ""}));

}  // namespace
}  // namespace quill::shell
