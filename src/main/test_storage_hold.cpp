/*
 * Lets an end-to-end test stop a storage command at a chosen point. hold_name picks a hold from
 * the key and point: the vault key before a read, and record keys before and after a write.
 * hold_storage_command runs the file-based wait of hold_if_armed through run_blocking and awaits
 * it.
 */
#include "main/test_storage_hold.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/app_paths.h"

namespace quill::commands {
namespace {

constexpr std::string_view kRecordPrefix = "quillmarket.broadcast.";
constexpr std::string_view kVaultKey = "quillmarket.wallet.v1";
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kHoldLimit = std::chrono::minutes(10);

void hold_if_armed(const char* name) {
  const auto directory = platform::application_data_directory() / "test-holds";
  const auto armed = directory / name;
  auto held = armed;
  held += ".held";
  auto release = armed;
  release += ".release";
  std::error_code error;
  // The rename takes the arming once, and tells the test that the write stands here.
  std::filesystem::rename(armed, held, error);
  // A missing arming file makes the rename fail, so an unarmed point returns at once.
  if (error) return;
  const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
  // Polled every 5 ms; the hold ends when the release file appears or after ten minutes, whichever
  // comes first.
  while (!std::filesystem::exists(release, error) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  // Both files are removed with errors ignored, leaving the point unarmed for the next command.
  std::filesystem::remove(release, error);
  std::filesystem::remove(held, error);
}

// The hold's name for a command on `key` at `point`, or null where nothing is held.
const char* hold_name(const std::string& key, StorageHoldPoint point) {
  switch (point) {
    case StorageHoldPoint::before_read:
      return key == kVaultKey ? "vault-read" : nullptr;
    case StorageHoldPoint::before_write:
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
  co_await runtime.run_blocking([name] { hold_if_armed(name); });
}

}  // namespace quill::commands
