#pragma once

#include <string>

#include "platform/async/runtime.h"

namespace quill::commands {

// Where a storage command can be held.
enum class StorageHoldPoint { before_read, before_write, after_write };

// Holds a storage command at `point` when a test has armed it (hold.h), on
// the blocking pool, so that an end-to-end test can kill the program, end the session or let a
// wait run out there, or look at a dialog while it works. The points are the vault's read
// ("vault-read") and write ("vault-write"), and a recovery record's write, before or after it
// ("recovery-before", "recovery-after"). Other keys pass at once.
asio::awaitable<void> hold_storage_command(platform::Runtime& runtime, const std::string& key,
                                           StorageHoldPoint point);

}  // namespace quill::commands
