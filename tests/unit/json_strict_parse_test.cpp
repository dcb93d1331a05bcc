/*
 * Checks which texts parse_strict_json accepts or refuses, and how it keeps number kinds. Only
 * space, tab, CR and LF may surround the value, and any trailing content, comment, byte-order
 * mark, trailing comma or empty text is refused. A key repeated in one object is refused at any
 * depth, with an error naming the key. A RepeatedKeyPolicy can allow repeats in the objects it
 * picks, and there the later value wins.
 */
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "json/strict_parse.h"

namespace quill::json {
namespace {

struct ParseCase {
  std::string text;
  bool accepted;
};

class StrictParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(StrictParseTest, AcceptsOrRefuses) {
  const auto& param = GetParam();
  auto parsed = parse_strict_json(param.text);
  EXPECT_EQ(parsed.ok(), param.accepted) << param.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrictParseTest,
    testing::Values(
        ParseCase{R"({"a":1,"b":[1,2]})", true}, ParseCase{" \t\r\n{\"a\":1} \t\r\n", true},
        ParseCase{R"({"a":1,"a":1})", false}, ParseCase{R"({"a":{"b":1,"b":2}})", false},
        ParseCase{R"([{"b":1},{"b":2}])", true}, ParseCase{R"({"a":1} x)", false},
        ParseCase{R"({"a":1}{})", false}, ParseCase{"{\"a\":1}\f", false},
        ParseCase{"{\"a\":1}\v", false}, ParseCase{R"({"a":1} // c)", false},
        ParseCase{"\"\\u00e9\"", true}, ParseCase{"", false}, ParseCase{"[1,]", false},
        // Nothing but white space may follow or precede the value: not a zero byte, not a mark.
        ParseCase{std::string("{}\0x", 4), false}, ParseCase{"\xEF\xBB\xBF{}", false}));

TEST(StrictParse, DuplicateKeyErrorNamesTheKey) {
  auto parsed = parse_strict_json(R"({"kind":"a","kind":"b"})");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "duplicate field `kind`");
}

// Integers keep their signedness. Numbers with a fraction or an exponent, and integers outside
// both the u64 and i64 ranges, become floats.
TEST(StrictParse, KeepsNumberKinds) {
  auto parsed = parse_strict_json(
      R"([5, 5.0, 5e0, -1, 18446744073709551615, 18446744073709551616, -9223372036854775809])");
  ASSERT_TRUE(parsed.ok());
  const auto& v = *parsed;
  EXPECT_TRUE(v[0].is_number_unsigned());
  EXPECT_TRUE(v[1].is_number_float());
  EXPECT_TRUE(v[2].is_number_float());
  EXPECT_TRUE(v[3].is_number_integer());
  EXPECT_EQ(v[4].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(v[5].is_number_float());
  EXPECT_TRUE(v[6].is_number_float());
}

TEST(StrictParse, PolicyLetsChosenObjectsRepeatKeys) {
  // Objects under "m" (or at index 1 of the top-level array) are maps: the later value wins.
  RepeatedKeyPolicy maps = [](std::span<const JsonPathStep> path, std::string_view) {
    if (path.size() != 2) return false;
    const auto* key = std::get_if<std::string>(&path[1]);
    const auto* index = std::get_if<std::size_t>(&path[1]);
    return (key && *key == "m") || (index && *index == 1);
  };
  auto object_form = parse_strict_json(R"([{"m":{"k":1,"k":2},"n":0}])", maps);
  ASSERT_TRUE(object_form.ok()) << object_form.error();
  EXPECT_EQ((*object_form)[0]["m"]["k"], 2);
  EXPECT_EQ((*object_form)[0]["m"].size(), 1u);

  auto array_form = parse_strict_json(R"([[0,{"k":1,"k":{"x":[3]}}]])", maps);
  ASSERT_TRUE(array_form.ok()) << array_form.error();
  EXPECT_EQ((*array_form)[0][1]["k"]["x"][0], 3);

  // "n" is not chosen. A repeated "m" sits in an object whose path is too short. The object under
  // k is one level deeper. So all three repeats are refused.
  EXPECT_FALSE(parse_strict_json(R"([{"n":{"k":1,"k":2}}])", maps).ok());
  EXPECT_FALSE(parse_strict_json(R"([{"m":{"k":1},"m":{}}])", maps).ok());
  EXPECT_FALSE(parse_strict_json(R"([{"m":{"k":{"z":1,"z":2}}}])", maps).ok());
}

}  // namespace
}  // namespace quill::json
