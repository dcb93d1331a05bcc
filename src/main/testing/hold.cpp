/*
 * Blocks the calling thread at a named point while a test holds it, using marker files in the data
 * directory's test-holds folder as the handshake. The main-thread hold is the same wait under a
 * fixed name.
 */
#include "main/testing/hold.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/app_paths.h"

namespace quill::commands {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kHoldLimit = std::chrono::minutes(10);

}  // namespace

void hold_if_armed(const char* name) {
  const auto directory = platform::application_data_directory() / "test-holds";
  const auto armed = directory / name;
  auto held = armed;
  held += ".held";
  auto release = armed;
  release += ".release";
  std::error_code error;
  // The rename takes the arming once, and tells the test that the program stands here.
  std::filesystem::rename(armed, held, error);
  // A failed rename, as when no file for the name exists, passes at once.
  if (error) return;
  const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
  // An error while checking counts as not yet released; past the limit the thread goes on without
  // a release.
  while (!std::filesystem::exists(release, error) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  // Removing both files leaves the hold unarmed again.
  std::filesystem::remove(release, error);
  std::filesystem::remove(held, error);
}

void hold_main_thread_if_armed() { hold_if_armed("main-thread"); }

}  // namespace quill::commands
