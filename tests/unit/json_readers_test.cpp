/*
 * Checks the scalar readers and read_record on parsed JSON, comparing either the value each one
 * gives or its exact error text. The parse helper turns a failed parse into a test failure and a
 * null value. The printing wrapper turns any reader into a function from a value to a string, so
 * one table of cases can cover every reader. Record cases print the field values in the declared
 * field order, whether the text is an object or an array.
 */
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/record_reader.h"
#include "json/scalar_readers.h"
#include "json/strict_parse.h"

namespace quill::json {
namespace {

// A text that does not parse still records a failure here, and the reader then runs on null.
nlohmann::json parse(std::string_view text) {
  auto parsed = parse_strict_json(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : nlohmann::json();
}

// A reader applied to a JSON text: the value it gave, printed, or its error.
using Reader = std::function<std::string(const nlohmann::json&)>;

template <class F>
Reader printing(F read) {
  // A read value is converted to JSON and dumped, so a float prints with a trailing ".0" and a
  // string prints with quotes.
  return [read](const nlohmann::json& value) -> std::string {
    auto result = read(value);
    if (!result.ok()) return "error: " + result.error();
    return nlohmann::json(*result).dump();
  };
}

struct ScalarCase {
  std::string reader;
  std::string text;
  std::string expected;
};

class ScalarReaderTest : public testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarReaderTest, ReadsOrExplains) {
  static const std::map<std::string, Reader> readers = {
      {"u64", printing(read_u64)}, {"u32", printing(read_u32)},   {"i32", printing(read_i32)},
      {"f64", printing(read_f64)}, {"bool", printing(read_bool)}, {"string", printing(read_string)},
  };
  const auto& param = GetParam();
  // readers.at throws for a reader name not in the map, which fails the case.
  EXPECT_EQ(readers.at(param.reader)(parse(param.text)), param.expected) << param.text;
}

// Integral floats such as 5.0 and 5e0 are refused as u64, while -0 reads as 0. A value one past
// the u64 maximum parses as a float, so its error names a floating point. Out-of-range integers
// give "invalid value", and wrong JSON kinds give "invalid type".
INSTANTIATE_TEST_SUITE_P(
    Values, ScalarReaderTest,
    testing::Values(
        ScalarCase{"u64", "0", "0"},
        ScalarCase{"u64", "18446744073709551615", "18446744073709551615"},
        ScalarCase{"u64", "1.5", "error: invalid type: floating point `1.5`, expected u64"},
        ScalarCase{"u64", "5.0", "error: invalid type: floating point `5.0`, expected u64"},
        ScalarCase{"u64", "5e0", "error: invalid type: floating point `5.0`, expected u64"},
        ScalarCase{"u64", "-1", "error: invalid value: integer `-1`, expected u64"},
        ScalarCase{"u64", "-0", "0"},
        ScalarCase{"u64", "-9223372036854775808",
                   "error: invalid value: integer `-9223372036854775808`, expected u64"},
        ScalarCase{"u64", "18446744073709551616",
                   "error: invalid type: floating point `18446744073709551616.0`, expected u64"},
        ScalarCase{"u64", "\"5\"", "error: invalid type: string \"5\", expected u64"},
        ScalarCase{"u64", "null", "error: invalid type: null, expected u64"},
        ScalarCase{"u32", "4294967295", "4294967295"},
        ScalarCase{"u32", "4294967296", "error: invalid value: integer `4294967296`, expected u32"},
        ScalarCase{"u32", "-3", "error: invalid value: integer `-3`, expected u32"},
        ScalarCase{"i32", "-2147483648", "-2147483648"},
        ScalarCase{"i32", "-2147483649",
                   "error: invalid value: integer `-2147483649`, expected i32"},
        ScalarCase{"i32", "2147483648", "error: invalid value: integer `2147483648`, expected i32"},
        ScalarCase{"f64", "7", "7.0"}, ScalarCase{"f64", "-2.5e1", "-25.0"},
        ScalarCase{"f64", "true", "error: invalid type: boolean `true`, expected f64"},
        ScalarCase{"bool", "false", "false"},
        ScalarCase{"bool", "\"x\"", "error: invalid type: string \"x\", expected a boolean"},
        ScalarCase{"bool", "[]", "error: invalid type: sequence, expected a boolean"},
        ScalarCase{"string", "\"a\\u00e9\"", "\"a\xc3\xa9\""},
        ScalarCase{"string", "5", "error: invalid type: integer `5`, expected a string"},
        ScalarCase{"string", "{}", "error: invalid type: map, expected a string"},
        ScalarCase{"string", "[\"a\\\"b\\n\"]",
                   "error: invalid type: sequence, expected a string"}));

// The string in the error is quoted and its quote, newline and backslash are written escaped.
TEST(DescribeValue, QuotesStringsWithEscapes) {
  auto read = read_bool(parse(R"("a\"b\n\\")"));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), R"(invalid type: string "a\"b\n\\", expected a boolean)");
}

// The order here sets both the order of the record's values and the position each array element is
// read into.
constexpr std::array<std::string_view, 7> kSampleFields = {"kind", "elapsed", "frames", "median",
                                                           "p95",  "bridge",  "visible"};

// For a successful read, expected is each value's dump followed by one space.
struct RecordCase {
  std::string text;
  std::string expected;  // the kinds of the values in field order, or the error
};

class RecordReaderTest : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordReaderTest, ReadsOrExplains) {
  const auto& param = GetParam();
  nlohmann::json value = parse(param.text);
  auto record = read_record(value, "Sample", kSampleFields);
  std::string got;
  if (!record.ok()) {
    got = "error: " + record.error();
  } else {
    // The record holds pointers into value, one per field, so the object's "visible" member comes
    // out last even though the text lists it first.
    for (const nlohmann::json* field : *record) got += field->dump() + " ";
  }
  EXPECT_EQ(got, param.expected) << param.text;
}

// A short array reports the length against the field count, while a long one reports only that
// fewer elements were expected. An unknown field lists every expected name.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecordReaderTest,
    testing::Values(
        RecordCase{
            R"({"visible":true,"kind":"ready","elapsed":1.5,"frames":0,"median":0,"p95":0,"bridge":false})",
            R"("ready" 1.5 0 0 0 false true )"},
        RecordCase{R"(["ready",1.5,0,0,0,false,true])", R"("ready" 1.5 0 0 0 false true )"},
        RecordCase{R"({"kind":"ready","elapsed":1.5,"frames":0,"median":0,"p95":0,"bridge":false})",
                   "error: missing field `visible`"},
        RecordCase{
            R"({"kind":"ready","elapsed":1.5,"frames":0,"median":0,"p95":0,"bridge":false,"visible":true,"x":1})",
            "error: unknown field `x`, expected one of `kind`, `elapsed`, `frames`, "
            "`median`, `p95`, `bridge`, `visible`"},
        RecordCase{R"(["ready",1.5,0,0,0,false])",
                   "error: invalid length 6, expected struct Sample with 7 elements"},
        RecordCase{R"(["ready",1.5,0,0,0,false,true,1])",
                   "error: invalid length 8, expected fewer elements in array"},
        RecordCase{R"("abc")", "error: invalid type: string \"abc\", expected struct Sample"},
        RecordCase{"5", "error: invalid type: integer `5`, expected struct Sample"},
        RecordCase{"1.5", "error: invalid type: floating point `1.5`, expected struct Sample"},
        RecordCase{"true", "error: invalid type: boolean `true`, expected struct Sample"},
        RecordCase{"null", "error: invalid type: null, expected struct Sample"}));

// With a single field, the unknown-field error names that field alone instead of saying "one of".
TEST(RecordReader, SingleFieldRecordNamesItsOnlyField) {
  constexpr std::array<std::string_view, 1> fields = {"key"};
  auto record = read_record(parse(R"({"other":1})"), "Args", fields);
  ASSERT_FALSE(record.ok());
  EXPECT_EQ(record.error(), "unknown field `other`, expected `key`");
}

}  // namespace
}  // namespace quill::json
