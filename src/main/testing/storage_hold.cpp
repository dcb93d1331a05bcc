/*
 * Maps a storage command's key and point to a named test hold and, when one applies, waits on it
 * away from the calling executor.
 */
#include "main/testing/storage_hold.h"

#include "main/testing/hold.h"
#include "platform/async/run_blocking.h"

namespace quill::commands {
namespace {

constexpr std::string_view kRecordPrefix = "quillmarket.broadcast.";
constexpr std::string_view kVaultKey = "quillmarket.wallet.v1";

// The hold's name for a command on `key` at `point`, or null where nothing is held.
const char* hold_name(const std::string& key, StorageHoldPoint point) {
  switch (point) {
    case StorageHoldPoint::before_read:
      // Only the vault key is held before a read.
      return key == kVaultKey ? "vault-read" : nullptr;
    case StorageHoldPoint::before_write:
      if (key == kVaultKey) return "vault-write";
      // Before a write, the vault key and any key with the record prefix are held, under different
      // names.
      return key.starts_with(kRecordPrefix) ? "recovery-before" : nullptr;
    case StorageHoldPoint::after_write:
      return key.starts_with(kRecordPrefix) ? "recovery-after" : nullptr;
  }
  return nullptr;
}

}  // namespace

asio::awaitable<void> hold_storage_command(platform::Runtime& runtime, const std::string& key,
                                           StorageHoldPoint point) {
  const char* name = hold_name(key, point);
  if (name == nullptr) co_return;
  // The polling wait runs on the blocking pool so the awaiting coroutine's executor is not
  // stalled. The name points at a string literal, so the lambda may outlive this frame.
  co_await platform::run_blocking(runtime, [name] { hold_if_armed(name); });
}

}  // namespace quill::commands
