/*
 * Checks the QUILL_TRY macros: each unwraps a Result into a named local or returns its error from
 * the enclosing function at once, and the CO_ forms do the same with co_return inside an asio
 * coroutine. A failing step is seen to stop the function through a step counter. An error of one
 * type also passes into a Result whose error type has an explicit constructor taking it, and a
 * Result takes a value of its error type directly when that differs from the value type.
 */
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "base/result.h"
#include "base/try.h"

namespace quill {
namespace {

Result<int> parse_digit(char c) {
  // The error travels as the string given to fail, which the tests compare word for word.
  if (c < '0' || c > '9') return fail(std::string("not a digit"));
  return c - '0';
}

Result<void> require_even(int n) {
  if (n % 2 != 0) return fail(std::string("odd"));
  return {};
}

// Counts how far it got, so a test sees that a failure returned early.
Result<int> doubled_even_digit(char c, int& steps) {
  // On failure this returns before the counter moves, so 'x' leaves steps at 0.
  QUILL_TRY(digit, parse_digit(c));
  ++steps;
  QUILL_TRY_VOID(require_even(digit));
  ++steps;
  return digit * 2;
}

// Traced: '4' parses to 4, is even, counts 2 steps and gives 8; '3' parses (1 step) and then stops
// at the odd check.
TEST(Try, PassesTheValueOnAndReturnsTheFirstErrorEarly) {
  struct Case {
    char input;
    int steps;
    bool ok;
    std::string error;
  } cases[] = {
      {'4', 2, true, ""},
      {'x', 0, false, "not a digit"},
      {'3', 1, false, "odd"},
  };
  for (const auto& c : cases) {
    int steps = 0;
    auto result = doubled_even_digit(c.input, steps);
    EXPECT_EQ(steps, c.steps) << c.input;
    ASSERT_EQ(result.ok(), c.ok) << c.input;
    if (c.ok) {
      EXPECT_EQ(*result, 8);
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

// An error of a higher layer that names the lower one it accepts.
struct OuterError {
  // The prefix shows that QUILL_TRY in outer_digit built this error from the lower "not a digit"
  // text.
  explicit OuterError(std::string lower) : text("outer: " + std::move(lower)) {}
  std::string text;
};

Result<int, OuterError> outer_digit(char c) {
  QUILL_TRY(digit, parse_digit(c));
  return digit;
}

TEST(Try, ConvertsTheErrorThroughItsExplicitConstructor) {
  auto result = outer_digit('x');
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "outer: not a digit");
  EXPECT_EQ(*outer_digit('7'), 7);
}

TEST(Result, TakesADistinctErrorWithoutFail) {
  // OuterError differs from int, so assigning it makes a failed Result without calling fail.
  Result<int, OuterError> failed = OuterError("lower");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "outer: lower");
  Result<void, OuterError> failed_void = OuterError("lower");
  EXPECT_FALSE(failed_void);
  // Where the value and the error are one type, a plain value is the value.
  Result<std::string> value = std::string("text");
  EXPECT_TRUE(value);
}

asio::awaitable<Result<int>> awaited_digit(char c) { co_return parse_digit(c); }

asio::awaitable<Result<int>> co_doubled_even_digit(char c) {
  auto read = co_await awaited_digit(c);
  // The awaited Result is moved into the macro, which co_returns its error from this coroutine
  // when it failed.
  QUILL_CO_TRY(digit, std::move(read));
  QUILL_CO_TRY_VOID(require_even(digit));
  co_return digit * 2;
}

TEST(CoTry, ReturnsEarlyFromACoroutine) {
  asio::io_context io;
  std::string outcomes;
  auto run = [&](char c) -> asio::awaitable<void> {
    auto result = co_await co_doubled_even_digit(c);
    outcomes += result ? std::to_string(*result) : result.error();
    outcomes += ";";
  };
  // Each input runs as its own detached coroutine on the one io_context; the expected string
  // relies on them finishing in spawn order, 6 giving 12, then the two errors.
  for (char c : {'6', 'x', '5'}) asio::co_spawn(io, run(c), asio::detached);
  io.run();
  EXPECT_EQ(outcomes, "12;not a digit;odd;");
}

}  // namespace
}  // namespace quill
