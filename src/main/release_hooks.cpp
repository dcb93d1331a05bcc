/*
 * Release definitions of the test hooks: each returns at once, the coroutines finish without
 * suspending, and page_watcher gives an empty function. The dispatcher, storage frames and
 * compiled context therefore run as if no hooks existed.
 */
#include "main/test_hooks.h"

namespace quill::commands {

void TestHooks::command_received(const shell::Invocation&) const {}

void TestHooks::before_main_thread_command() const {}

asio::awaitable<void> TestHooks::before_storage_read(platform::Runtime&,
                                                     const std::string&) const {
  co_return;
}

asio::awaitable<void> TestHooks::before_storage_write(platform::Runtime&,
                                                      const std::string&) const {
  co_return;
}

asio::awaitable<void> TestHooks::after_storage_write(platform::Runtime&,
                                                     const std::string&) const {
  co_return;
}

std::function<void(shell::WebView&)> TestHooks::page_watcher() const { return {}; }

}  // namespace quill::commands
