/*
 * Implements TestHooks by forwarding each hook to the test helpers. Received commands go to the
 * command log, and main-thread commands pass the main-thread hold. Storage reads and writes await
 * the storage hold at their point, and pages are watched through the page logger.
 */
#include "main/test_hooks.h"

#include "main/testing/command_log.h"
#include "main/testing/hold.h"
#include "main/testing/page_log.h"
#include "main/testing/storage_hold.h"

namespace quill::commands {

void TestHooks::command_received(const shell::Invocation& call) const { log_test_command(call); }

void TestHooks::before_main_thread_command() const { hold_main_thread_if_armed(); }

asio::awaitable<void> TestHooks::before_storage_read(platform::Runtime& runtime,
                                                     const std::string& key) const {
  // The read waits here until any armed hold at this point is released.
  co_await hold_storage_command(runtime, key, StorageHoldPoint::before_read);
}

asio::awaitable<void> TestHooks::before_storage_write(platform::Runtime& runtime,
                                                      const std::string& key) const {
  co_await hold_storage_command(runtime, key, StorageHoldPoint::before_write);
}

asio::awaitable<void> TestHooks::after_storage_write(platform::Runtime& runtime,
                                                     const std::string& key) const {
  co_await hold_storage_command(runtime, key, StorageHoldPoint::after_write);
}

// Returns the free function watch_test_page wrapped as a std::function.
std::function<void(shell::WebView&)> TestHooks::page_watcher() const { return watch_test_page; }

}  // namespace quill::commands
