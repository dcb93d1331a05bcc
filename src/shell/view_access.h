#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/main_thread.h"

namespace quill::shell {

// Runs `work` with the web view of that label on the main thread, from any thread; false when
// there is none.
template <class F>
bool with_web_view(App& app, std::string_view label, F work) {
  bool found = false;
  run_on_main_thread([&] {
    if (WebView* view = app.web_view(std::string(label))) {
      found = true;
      work(*view);
    }
  });
  return found;
}

// Reads something of the window of that label on the main thread; nothing when there is none.
template <class T, class F>
std::optional<T> read_window(App& app, std::string_view label, F read) {
  std::optional<T> value;
  run_on_main_thread([&] {
    if (Window* window = app.window(std::string(label))) value = read(*window);
  });
  return value;
}

}  // namespace quill::shell
