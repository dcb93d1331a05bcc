#pragma once

#include <string>

#include "platform/runtime.h"

namespace quill::commands {

// Test builds only: where a recovery record's storage_set can be held.
enum class RecoveryHoldPoint { before_write, after_write };

// Test builds only: holds a storage_set of a recovery record at `point` when a test has armed that
// point, so that an end-to-end test can kill the program or end the session there. A test arms a
// point by creating "recovery-before" or "recovery-after" in the directory "test-holds" of the data
// directory; the next recovery write renames that file to its name with ".held" at the point and
// waits, on the blocking pool, until the test creates its name with ".release" (at most ten
// minutes). Other keys and unarmed points pass at once.
asio::awaitable<void> hold_recovery_write(platform::Runtime& runtime, const std::string& key,
                                          RecoveryHoldPoint point);

}  // namespace quill::commands
