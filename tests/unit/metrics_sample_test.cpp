/*
 * Tests read_sample on values from parse_strict_json. A Sample is read either from an object with
 * named fields in any order or from a seven-element array in field order. Its kind is read from a
 * name or from a single-key map with a null value. The refusal table pins the exact error texts
 * for wrong array lengths, unknown or missing fields, a bare string, unknown kinds, a kind map
 * with a value or two keys, and wrong numeric types.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/strict_parse.h"
#include "metrics/sample.h"

namespace quill::metrics {
namespace {

// A strict-parse error passes through unchanged, so a refusal may come from either stage.
Result<Sample> read(const std::string& text) {
  auto value = json::parse_strict_json(text);
  if (!value) return fail(std::move(value).error());
  return read_sample(*value);
}

TEST(ReadSample, ReadsTheObjectFormInAnyOrder) {
  auto sample = read(
      R"({"visible":false,"bridge":true,"p95":17.5,"median":16.6,"frames":600,"elapsed":10012.25,"kind":"frames"})");
  ASSERT_TRUE(sample) << sample.error();
  EXPECT_EQ(sample->kind, SampleKind::kFrames);
  EXPECT_EQ(sample->elapsed, 10012.25);
  EXPECT_EQ(sample->frames, 600u);
  EXPECT_EQ(sample->median, 16.6);
  EXPECT_EQ(sample->p95, 17.5);
  EXPECT_TRUE(sample->bridge);
  EXPECT_FALSE(sample->visible);
}

TEST(ReadSample, ReadsTheSevenElementArrayInFieldOrder) {
  // The field order is kind, elapsed, frames, median, p95, bridge, visible, so the final true here
  // is visible.
  auto sample = read(R"(["visibility", 5, 0, 0, 0, true, true])");
  ASSERT_TRUE(sample) << sample.error();
  EXPECT_EQ(sample->kind, SampleKind::kVisibility);
  EXPECT_EQ(sample->elapsed, 5);
  EXPECT_TRUE(sample->visible);
}

TEST(ReadSample, ReadsKindsAsNamesOrSingleKeyMaps) {
  EXPECT_EQ(read(R"(["ready",0,0,0,0,false,true])")->kind, SampleKind::kReady);
  // In the map form the single key names the kind, and its value must be null.
  EXPECT_EQ(read(R"([{"frames":null},0,0,0,0,false,true])")->kind, SampleKind::kFrames);
  EXPECT_EQ(read(R"([{"visibility":null},0,0,0,0,false,true])")->kind, SampleKind::kVisibility);
}

struct RefusalCase {
  std::string text;
  std::string error;
};

// Lets gtest print a failing case as its input text instead of raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.text; }

class ReadSampleRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(ReadSampleRefusalTest, GivesTheReadersReason) {
  auto sample = read(GetParam().text);
  ASSERT_FALSE(sample);
  EXPECT_EQ(sample.error(), GetParam().error);
}

// This suffix is shared by every unknown-kind reason. Kind names match by exact case, so `Ready`
// is refused.
const std::string kExpectedKinds = ", expected one of `ready`, `frames`, `visibility`";

// A short array and a long array give different texts. frames must be a non-negative integer, so
// 1.5 and -1 are refused. elapsed refuses a string even when it holds only digits.
INSTANTIATE_TEST_SUITE_P(
    Samples, ReadSampleRefusalTest,
    testing::Values(
        RefusalCase{R"(["ready",0,0,0,0,false])",
                    "invalid length 6, expected struct Sample with 7 elements"},
        RefusalCase{R"(["ready",0,0,0,0,false,true,1])",
                    "invalid length 8, expected fewer elements in array"},
        RefusalCase{
            R"({"kind":"ready","elapsed":0,"frames":0,"median":0,"p95":0,"bridge":false,"visible":true,"extra":1})",
            "unknown field `extra`, expected one of `kind`, `elapsed`, `frames`, `median`, "
            "`p95`, `bridge`, `visible`"},
        RefusalCase{R"({"kind":"ready","elapsed":0,"frames":0,"median":0,"p95":0,"bridge":false})",
                    "missing field `visible`"},
        RefusalCase{R"("ready")", "invalid type: string \"ready\", expected struct Sample"},
        RefusalCase{R"(["Ready",0,0,0,0,false,true])", "unknown variant `Ready`" + kExpectedKinds},
        RefusalCase{R"([{"paint":null},0,0,0,0,false,true])",
                    "unknown variant `paint`" + kExpectedKinds},
        RefusalCase{R"([{"ready":1},0,0,0,0,false,true])",
                    "invalid type: integer `1`, expected unit variant"},
        RefusalCase{R"([{"ready":null,"frames":null},0,0,0,0,false,true])",
                    "invalid value: map, expected map with a single key"},
        RefusalCase{R"([1,0,0,0,0,false,true])",
                    "invalid type: integer `1`, expected string or map"},
        RefusalCase{R"(["ready",0,1.5,0,0,false,true])",
                    "invalid type: floating point `1.5`, expected u32"},
        RefusalCase{R"(["ready",0,-1,0,0,false,true])",
                    "invalid value: integer `-1`, expected u32"},
        RefusalCase{R"(["ready","0",0,0,0,false,true])",
                    "invalid type: string \"0\", expected f64"}));

}  // namespace
}  // namespace quill::metrics
