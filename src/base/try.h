#pragma once

#include <utility>

#include "base/result.h"

// Early return on a failed Result, in the declaring form:
//
//   QUILL_TRY(sample, read_sample(value));   // declares `sample`, the value
//   QUILL_TRY_VOID(check(sample));           // for a Result<void> or a value nobody needs
//
// The enclosing function returns a Result whose error can be made from this one's; a different
// error type converts through its explicit constructor, in fail().
//
// Coroutines use the QUILL_CO_ forms, which co_return. Await into a local first and try the local:
//
//   auto read = co_await load(...);
//   QUILL_CO_TRY(record, std::move(read));
//
// never `QUILL_CO_TRY(record, co_await load(...))`. GCC 12 crashes on a co_await inside a
// statement expression, and a suspension point on a line of its own stays visible.

#define QUILL_TRY_LOCAL_(name) quill_try_##name##_

#define QUILL_TRY_WITH_(ret, name, ...)                                                      \
  auto QUILL_TRY_LOCAL_(name) = (__VA_ARGS__);                                               \
  if (!QUILL_TRY_LOCAL_(name)) ret ::quill::fail(std::move(QUILL_TRY_LOCAL_(name)).error()); \
  auto name = std::move(QUILL_TRY_LOCAL_(name)).value()

#define QUILL_TRY_VOID_WITH_(ret, ...)                          \
  do {                                                          \
    if (auto quill_try_done_ = (__VA_ARGS__); !quill_try_done_) \
      ret ::quill::fail(std::move(quill_try_done_).error());    \
  } while (false)

#define QUILL_TRY(name, ...) QUILL_TRY_WITH_(return, name, __VA_ARGS__)
#define QUILL_TRY_VOID(...) QUILL_TRY_VOID_WITH_(return, __VA_ARGS__)
#define QUILL_CO_TRY(name, ...) QUILL_TRY_WITH_(co_return, name, __VA_ARGS__)
#define QUILL_CO_TRY_VOID(...) QUILL_TRY_VOID_WITH_(co_return, __VA_ARGS__)
