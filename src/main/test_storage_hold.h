#pragma once

#include <string>

#include "platform/runtime.h"

namespace quill::commands {

// Test builds only: where a storage command can be held.
enum class StorageHoldPoint { before_read, before_write, after_write };

// Test builds only: holds a storage command at `point` when a test has armed it, so that an
// end-to-end test can kill the program, end the session or let a wait run out there. The points
// are the vault's read ("vault-read") and a recovery record's write, before or after it
// ("recovery-before", "recovery-after"). A test arms one by creating its name in the directory
// "test-holds" of the data directory; the next such command renames that file to its name with
// ".held" at the point and waits, on the blocking pool, until the test creates its name with
// ".release" (at most ten minutes). Other keys and unarmed points pass at once.
asio::awaitable<void> hold_storage_command(platform::Runtime& runtime, const std::string& key,
                                           StorageHoldPoint point);

}  // namespace quill::commands
