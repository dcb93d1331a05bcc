/*
 * Checks that parse_strict_json refuses nesting past kMaxJsonDepth for both nlohmann::json and
 * ordered_json, with an error that begins by naming the limit. It also checks that ordered_json
 * keeps members in text order, refuses repeated keys with the same message as the sorted type, and
 * lets a permissive RepeatedKeyPolicy replace a value in place. A value nested to the limit is
 * copied, converted, written and compared on a thread with a 256 KiB stack.
 */
#include <pthread.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/strict_parse.h"

namespace quill::json {
namespace {

// Wraps inner in depth copies of open and close, so nested(2, "[", "1", "]") gives "[[1]]".
std::string nested(std::size_t depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

struct DepthCase {
  const char* name;
  std::string text;
  bool accepted;
};

// Each array and object counts as one level, empty ones included. So limit arrays around "{}" make
// limit + 1 levels. Were the limit 10, the mixed case would have 5 "[{" pairs for 10 levels, and
// its inner "[]" would be the 11th.
std::vector<DepthCase> depth_cases() {
  const std::size_t limit = kMaxJsonDepth;
  return {
      {"arrays at the limit", nested(limit, "[", "1", "]"), true},
      {"objects at the limit", nested(limit, "{\"k\":", "1", "}"), true},
      {"empty array at the limit", nested(limit, "[", "", "]"), true},
      {"arrays past the limit", nested(limit + 1, "[", "1", "]"), false},
      {"objects past the limit", nested(limit + 1, "{\"k\":", "1", "}"), false},
      {"empty array past the limit", nested(limit + 1, "[", "", "]"), false},
      {"empty object past the limit", nested(limit, "[", "{}", "]"), false},
      {"mixed past the limit", nested((limit + 1) / 2, "[{\"k\":", "[]", "}]"), false},
      {"the limit again after closing",
       "[" + nested(limit - 1, "[", "", "]") + "," + nested(limit - 1, "[", "", "]") + "]", true},
      // The size of the calls that crashed the program; refused at the limit, not read on.
      {"200,000 levels", nested(200'000, "[", "", "]"), false},
      {"200,000 levels never closed", std::string(200'000, '['), false},
  };
}

// The typed suite runs the depth cases once for each JSON type in JsonTypes.
template <class Json>
class DepthLimit : public testing::Test {};
using JsonTypes = testing::Types<nlohmann::json, nlohmann::ordered_json>;
TYPED_TEST_SUITE(DepthLimit, JsonTypes);

TYPED_TEST(DepthLimit, RefusesNestingPastTheLimit) {
  for (const auto& c : depth_cases()) {
    auto parsed = parse_strict_json<TypeParam>(c.text);
    EXPECT_EQ(parsed.ok(), c.accepted) << c.name;
    // The refusal text is checked only for cases that should fail and did; other outcomes are
    // already reported by the EXPECT above.
    if (!c.accepted && !parsed.ok()) {
      const std::string refusal =
          "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      EXPECT_TRUE(parsed.error().starts_with(refusal)) << parsed.error();
    }
  }
}

struct OrderCase {
  std::string text;
  std::string written;  // dump() of the ordered result
};

// Lets gtest print a failing case as its JSON text.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.text; }

class OrderedOutput : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderedOutput, KeepsMembersInTheOrderOfTheText) {
  auto parsed = parse_strict_json<nlohmann::ordered_json>(GetParam().text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->dump(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OrderedOutput,
    testing::Values(OrderCase{R"({"b":1,"a":2,"c":3})", R"({"b":1,"a":2,"c":3})"},
                    OrderCase{R"({"z":{"y":[{"x":1,"w":2}],"v":null},"a":true})",
                              R"({"z":{"y":[{"x":1,"w":2}],"v":null},"a":true})"},
                    OrderCase{R"( { "b" : [ 1 , 2.5 , "\u00e9" ] , "a" : { } } )",
                              R"({"b":[1,2.5,"é"],"a":{}})"},
                    // The same key in sibling objects is no repeat.
                    OrderCase{R"([{"k":1,"j":2},{"j":3,"k":4}])",
                              R"([{"k":1,"j":2},{"j":3,"k":4}])"}));

// Repeats are refused at the top level and inside an object nested in an array; both types must
// give the same error text.
TEST(OrderedOutput, RefusesRepeatedKeysLikeTheSortedOne) {
  for (const char* text : {R"({"b":1,"a":2,"b":3})", R"([{"k":{"x":1,"y":2,"x":3}}])"}) {
    auto ordered = parse_strict_json<nlohmann::ordered_json>(text);
    auto sorted = parse_strict_json(text);
    ASSERT_FALSE(ordered.ok()) << text;
    ASSERT_FALSE(sorted.ok()) << text;
    EXPECT_EQ(ordered.error(), sorted.error());
  }
}

// The later value for "b" replaces the first one where "b" first appeared, so "b" stays ahead of
// "a".
TEST(OrderedOutput, ARepeatThePolicyAllowsReplacesTheValueInItsFirstPlace) {
  RepeatedKeyPolicy anywhere = [](std::span<const JsonPathStep>, std::string_view) { return true; };
  auto parsed = parse_strict_json<nlohmann::ordered_json>(R"({"b":1,"a":2,"b":[3]})", anywhere);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->dump(), R"({"b":[3],"a":2})");
}

// What a command may do with a value at the limit: copy it, convert it, write it, compare it and
// destroy it. On a 256 KiB stack, 32 times smaller than a worker's or the main thread's.
void* walk_a_value_at_the_limit(void* outcome) {
  // kMaxJsonDepth / 2 pairs of {"k":[ give two levels each, reaching the limit. The outcome stays
  // false if the parse fails.
  auto parsed =
      parse_strict_json<nlohmann::ordered_json>(nested(kMaxJsonDepth / 2, "{\"k\":[", "1", "]}"));
  if (parsed.ok()) {
    nlohmann::ordered_json copy = *parsed;
    // Only lengths are compared, because nlohmann::json sorts keys while ordered_json keeps text
    // order.
    nlohmann::json converted(copy);
    *static_cast<bool*>(outcome) = copy == *parsed && converted.dump().size() == copy.dump().size();
  }
  return nullptr;
}

// The thread is joined before walked is read, so the write from the thread is complete when it is
// checked.
TEST(DepthLimit, AValueAtTheLimitIsWalkedOnASmallStack) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  bool walked = false;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, walk_a_value_at_the_limit, &walked), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(walked);
}

}  // namespace
}  // namespace quill::json
