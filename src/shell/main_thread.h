#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quill::shell {

// The GTK main loop owns every window and web view. Workers reach them only through these.

// Runs `work` on the main thread and waits for it; runs it at once when already there.
void run_on_main_thread(const std::function<void()>& work);

// Queues `work` for the main thread and returns; calls keep their order.
void post_to_main_thread(std::function<void()> work);

bool on_main_thread();

// A shared object that may be dropped last on any thread and is still destroyed on the main
// thread: what GTK, WebKit and JavaScriptCore objects it releases is released only there.
template <typename T, typename... Args>
std::shared_ptr<T> make_main_thread_owned(Args&&... args) {
  return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* owned) {
    if (on_main_thread()) {
      delete owned;
    } else {
      post_to_main_thread([owned] { delete owned; });
    }
  });
}

}  // namespace quill::shell
