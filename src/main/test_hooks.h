#pragma once

#include <functional>
#include <string>

#include "platform/async/runtime.h"
#include "shell/invocation.h"
#include "shell/web_view.h"

namespace quill::commands {

// The fixed points where a test build logs what the pages ask and holds the program for an
// end-to-end test (main/testing/). A release build links hooks that do nothing.
class TestHooks {
 public:
  // Every command the dispatcher receives, before it is matched.
  void command_received(const shell::Invocation& call) const;
  // Just before a command runs on the main thread.
  void before_main_thread_command() const;
  // Around a storage command's work on its key.
  asio::awaitable<void> before_storage_read(platform::Runtime& runtime,
                                            const std::string& key) const;
  asio::awaitable<void> before_storage_write(platform::Runtime& runtime,
                                             const std::string& key) const;
  asio::awaitable<void> after_storage_write(platform::Runtime& runtime,
                                            const std::string& key) const;
  // What watches each web view as it is made; empty in a release build.
  std::function<void(shell::WebView&)> page_watcher() const;
};

inline constexpr TestHooks kTestHooks{};

}  // namespace quill::commands
